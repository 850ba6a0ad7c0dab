#pragma once
// The program's runtime errors. Messages are UTF-8 and are shown to the user as they stand.

#include <QString>

#include <exception>
#include <optional>
#include <stdexcept>
#include <string>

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

// Where in which file an error of its content stands: the file as it was named, the line from 1
// (0 when no line is known, as after binary data).
struct TErrorPlace {
    QString File;
    qint64 Line = 0;
};

// An error of a file's content whose place is known. The message stays what it is without the
// place, which goes to a message box's details and to the batch command's JSON.
class EFileContentError : public EConvertError {
public:
    EFileContentError(const std::string& message, TErrorPlace place) : EConvertError(message), Place(std::move(place)) {}
    TErrorPlace Place;
};

// The place an error carries, if it carries one.
inline std::optional<TErrorPlace> ErrorPlaceOf(const std::exception& error)
{
    if (const auto* placed = dynamic_cast<const EFileContentError*>(&error))
        return placed->Place;
    return std::nullopt;
}

// The error with its place added: a conversion error becomes one that carries it; any other
// error (a read error, a cancel) and one that has its place already stay as they are.
inline std::exception_ptr WithErrorPlace(std::exception_ptr error, const TErrorPlace& place)
{
    try {
        std::rethrow_exception(error);
    } catch (const EFileContentError&) {
        return error;
    } catch (const EConvertError& e) {
        return std::make_exception_ptr(EFileContentError(e.what(), place));
    } catch (...) {
        return error;
    }
}
