# The same as append.kv.
s = ''
for k in range(1000000):
    s = s + 'x'
print(len(s))
