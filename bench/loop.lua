-- The same loop as loop.kv.
local s, j = 0, 0
local a = {}
for k = 1, 1000000 do
  s = s + k * 0.5
  if s > 1000 then s = s - 1000 end
  j = j + 1
  if j > 100 then j = 1 end
  a[j] = s
end
print(s)
