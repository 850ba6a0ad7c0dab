#pragma once
// The program's runtime errors. Messages are UTF-8 and are shown to the user as they stand.

#include <stdexcept>

// A text that is not a valid number ("'%s' is not a valid floating point value", ...).
class EConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A file that cannot be opened, read or written.
class EInOutError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
