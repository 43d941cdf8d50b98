# The same as append.kv, in a function (where CPython appends in place).
def run():
    s = ''
    for k in range(1000000):
        s = s + 'x'
    return s


print(len(run()))
