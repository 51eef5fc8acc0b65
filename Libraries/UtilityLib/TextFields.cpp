#include "TextFields.h"

#include <fcntl.h>

#include <charconv>
#include <system_error>

#include "FileUtil.h"
#include "Format.h"
#include "StringManager.h"

namespace lumitra {

double StrictFieldToFloat(const std::string& s) {
  double v = 0.0;
  const char* end = nullptr;
  if (s.empty() || !ParseDouble(s.c_str(), v, &end) || end != s.c_str() + s.size())
    throw EConvertError("'" + s + "' is not a valid floating point value");
  return v;
}

int32_t StrictFieldToInt(const std::string& s) {
  int32_t v = 0;
  const char* b = s.data();
  const char* e = b + s.size();
  if (b != e && *b == '+') ++b;
  const auto r = std::from_chars(b, e, v);
  if (s.empty() || b == e || r.ec != std::errc() || r.ptr != e)
    throw EConvertError("'" + s + "' is not a valid integer value");
  return v;
}

std::vector<std::string> SplitCommaFields(const std::string& line, std::size_t maxFields) {
  std::vector<std::string> fields;
  int32_t startID = 1;
  std::string field;
  while (fields.size() < maxFields && TStringManager::GetNextField(line, ",", startID, field, true)) fields.push_back(field);
  return fields;
}

std::vector<std::string> ReadTextFileLines(const std::string& fn) {
  lumitra::TFd fd(::open(fn.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.Ok()) throw std::system_error(std::make_error_code(std::errc::io_error), "cannot open " + fn);
  std::string all;
  if (!lumitra::ReadToEnd(fd.Get(), all))
    throw std::system_error(std::make_error_code(std::errc::io_error), "cannot read " + fn);
  std::vector<std::string> lines;
  std::string cur;
  bool pending = false;
  for (std::size_t i = 0; i < all.size(); ++i) {
    const char c = all[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(cur);
      cur.clear();
      pending = false;
      if (c == '\r' && i + 1 < all.size() && all[i + 1] == '\n') ++i;
    } else {
      cur += c;
      pending = true;
    }
  }
  if (pending) lines.push_back(cur);
  return lines;
}

std::string ChangeFileExt(const std::string& fn, const char* ext) {
  const auto slash = fn.find_last_of('/');
  const auto dot = fn.find_last_of('.');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) return fn.substr(0, dot) + ext;
  return fn + ext;
}

}  // namespace lumitra
