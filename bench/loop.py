# The same loop as loop.kv, in a function (where CPython's variables are
# fastest).
def loop():
    s, j = 0, 0
    a = [0.0] * 101
    for k in range(1, 1000001):
        s = s + k * 0.5
        if s > 1000:
            s = s - 1000
        j = j + 1
        if j > 100:
            j = 1
        a[j] = s
    return s


print(loop())
