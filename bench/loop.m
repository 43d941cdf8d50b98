% The same loop as loop.kv.
s = 0; j = 0;
a = zeros(1, 100);
for k = 1:1000000
  s = s + k * 0.5;
  if s > 1000
    s = s - 1000;
  end
  j = j + 1;
  if j > 100
    j = 1;
  end
  a(j) = s;
end
printf("%.15g\n", s);
