#pragma once
// TCompactString: a text field of a record held by the million (the name
// of a traced outline, "Polygon123456"). It takes 16 bytes, half of a
// std::string: a text of up to 14 characters lies inside, a longer one in
// a block of its own. It reads as a std::string.
#include <cstdint>
#include <cstring>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>

namespace lumitra {

class TCompactString {
 public:
  TCompactString() noexcept { SetLocalSize(0); }
  TCompactString(std::string_view aText) { Init(aText); }  // NOLINT
  TCompactString(const std::string& aText) { Init(aText); }  // NOLINT
  TCompactString(const char* aText) { Init(aText ? std::string_view(aText) : std::string_view()); }  // NOLINT
  TCompactString(const TCompactString& o) { Init(o.View()); }
  TCompactString(TCompactString&& o) noexcept {
    std::memcpy(FBytes, o.FBytes, sizeof FBytes);
    o.SetLocalSize(0);
  }
  ~TCompactString() { Free(); }

  TCompactString& operator=(const TCompactString& o) {
    if (this != &o) *this = o.View();
    return *this;
  }
  TCompactString& operator=(TCompactString&& o) noexcept {
    if (this != &o) {
      Free();
      std::memcpy(FBytes, o.FBytes, sizeof FBytes);
      o.SetLocalSize(0);
    }
    return *this;
  }
  TCompactString& operator=(std::string_view aText) {
    // A copy first: the text may lie in this very string.
    TCompactString copy(aText);
    return *this = std::move(copy);
  }
  TCompactString& operator=(const std::string& aText) { return *this = std::string_view(aText); }
  TCompactString& operator=(const char* aText) {
    return *this = aText ? std::string_view(aText) : std::string_view();
  }

  std::string_view View() const noexcept {
    return IsLocal() ? std::string_view(reinterpret_cast<const char*>(FBytes), FBytes[TagByte])
                     : std::string_view(HeapText(), HeapSize());
  }
  std::string Str() const { return std::string(View()); }
  operator std::string() const { return Str(); }  // NOLINT
  const char* c_str() const noexcept { return IsLocal() ? reinterpret_cast<const char*>(FBytes) : HeapText(); }
  bool empty() const noexcept { return View().empty(); }
  std::size_t size() const noexcept { return View().size(); }

  friend bool operator==(const TCompactString& a, const TCompactString& b) { return a.View() == b.View(); }
  friend bool operator==(const TCompactString& a, std::string_view b) { return a.View() == b; }
  friend bool operator==(const TCompactString& a, const std::string& b) { return a.View() == b; }
  friend bool operator==(const TCompactString& a, const char* b) { return a.View() == std::string_view(b); }
  friend std::string operator+(const TCompactString& a, std::string_view b) { return a.Str().append(b); }
  friend std::string operator+(std::string_view a, const TCompactString& b) { return std::string(a).append(b.View()); }
  friend std::ostream& operator<<(std::ostream& os, const TCompactString& s) { return os << s.View(); }

 private:
  // Bytes 0..14: the text and its terminating zero; byte 15: its length.
  // A longer text: its block's address in bytes 0..7, its length in
  // bytes 8..11, and HeapTag in byte 15.
  static constexpr std::size_t TagByte = 15;
  static constexpr std::size_t LocalMax = 14;
  static constexpr unsigned char HeapTag = 0xFF;

  bool IsLocal() const noexcept { return FBytes[TagByte] != HeapTag; }
  void SetLocalSize(std::size_t n) noexcept {
    FBytes[n] = 0;
    FBytes[TagByte] = static_cast<unsigned char>(n);
  }
  char* HeapText() const noexcept {
    char* p;
    std::memcpy(&p, FBytes, sizeof p);
    return p;
  }
  std::size_t HeapSize() const noexcept {
    std::uint32_t n;
    std::memcpy(&n, FBytes + sizeof(char*), sizeof n);
    return n;
  }
  void Init(std::string_view aText) {
    if (aText.size() <= LocalMax) {
      if (!aText.empty()) std::memcpy(FBytes, aText.data(), aText.size());
      SetLocalSize(aText.size());
      return;
    }
    if (aText.size() > UINT32_MAX) throw std::length_error("TCompactString: text too long");
    char* p = new char[aText.size() + 1];
    std::memcpy(p, aText.data(), aText.size());
    p[aText.size()] = 0;
    const auto n = static_cast<std::uint32_t>(aText.size());
    std::memcpy(FBytes, &p, sizeof p);
    std::memcpy(FBytes + sizeof(char*), &n, sizeof n);
    FBytes[TagByte] = HeapTag;
  }
  void Free() noexcept {
    if (!IsLocal()) delete[] HeapText();
  }

  alignas(8) unsigned char FBytes[16];
};

}  // namespace lumitra
