#pragma once
// A complex number as two 80-bit reals, the real part first. In memory each
// part is a long double; the module stream packs it into 20 bytes.
struct TComplexRec {
    long double Re;
    long double Im;
};
