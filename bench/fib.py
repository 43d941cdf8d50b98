# Recursive Fibonacci: fib(25) = 75025 takes 242785 calls.
def fib(n):
    if n < 2:
        return n
    return fib(n - 1) + fib(n - 2)


print(fib(25))
