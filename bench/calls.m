% The same loop as calls.kv.
1;
function r = half(x)
  r = x * 0.5;
end
total = 0;
for k = 1:1000000
  total = total + half(k);
end
printf("%.15g\n", total);
