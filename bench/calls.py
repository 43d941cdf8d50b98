# The same loop as calls.kv, in a function.
def half(x):
    return x * 0.5


def loop():
    total = 0
    for k in range(1, 1000001):
        total = total + half(k)
    return total


print(loop())
