#pragma once

#include <cstdio>
#include <cstdlib>

// A broken invariant aborts with its text, so the fuzzer keeps the input as a crash.
#define Check(ok) \
    do { \
        if (!(ok)) { \
            std::fprintf(stderr, "invariant failed at %s:%d: %s\n", __FILE__, __LINE__, #ok); \
            std::abort(); \
        } \
    } while (false)
