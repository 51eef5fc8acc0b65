#pragma once
// printf-style formatting that never depends on the process locale: every
// number the library writes (file formats, settings, messages) goes through
// here, so a user's decimal comma can never leak into a Gerber file.
#include <cstdarg>
#include <string>

namespace lumitra {

std::string Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string FormatV(const char* fmt, va_list args);

// Locale-independent strtod: "1.5" is one and a half whatever LC_NUMERIC says.
// Returns false when no number was read; `end` receives the first unread char.
bool ParseDouble(const char* text, double& value, const char** end = nullptr);

// A decimal digit 0-9, whatever the locale.
constexpr bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// ASCII-only case folding, as the name rule of the model asks (A-Z only).
char UpCaseAscii(char c);
std::string UpperCaseAscii(std::string s);
std::string LowerCaseAscii(std::string s);
bool SameTextAscii(const std::string& a, const std::string& b);

}  // namespace lumitra
