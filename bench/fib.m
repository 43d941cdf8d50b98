% Recursive Fibonacci: fib(25) = 75025 takes 242785 calls.
1;
function r = fib(n)
  if n < 2
    r = n;
  else
    r = fib(n - 1) + fib(n - 2);
  end
end
disp(fib(25))
