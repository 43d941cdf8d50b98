-- The same loop as calls.kv.
local function half(x) return x * 0.5 end
local total = 0
for k = 1, 1000000 do total = total + half(k) end
print(total)
