#include "x3dtk/scene/field_values.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace X3DTK {
namespace {

bool isSeparator(char c) {
  return c == ' ' || c == ',' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Room for as many items as the text can hold, one character and a separator
// each: long lists then never move while they grow. Untouched, the room costs
// address space, not memory.
template <typename T>
void reserveItems(std::string_view text, std::vector<T>& out) {
  const std::size_t needed = out.size() + text.size() / 2 + 1;
  if (needed > out.capacity()) out.reserve(std::max(needed, 2 * out.capacity()));  // appending callers stay linear
}

// Calls take(p, end) at the start of each item; it returns where the item
// ended, or null when the item is not a number, which ends the list.
template <typename Take>
void forEachItem(std::string_view text, Take take) {
  const char* p = text.data();
  const char* end = p + text.size();
  while (true) {
    while (p < end && (isSeparator(*p) || *p == '[' || *p == ']')) ++p;
    if (p == end) return;
    p = take(p, end);
    if (!p) return;
  }
}

template <typename Real>
const char* takeReal(const char* p, const char* end, std::vector<Real>& out) {
  if (*p == '+') ++p;  // from_chars takes no leading plus
  Real value{};
  auto [next, ec] = std::from_chars(p, end, value);
  if (ec == std::errc::result_out_of_range) {
    // Past the range of the type: skip the digits and read it as 0.
    value = 0;
  } else if (ec != std::errc()) {
    return nullptr;
  }
  if (!std::isfinite(value)) value = 0;
  out.push_back(value);
  return next;
}

const char* takeInt(const char* p, const char* end, std::vector<int32_t>& out) {
  bool negative = false;
  if (*p == '+' || *p == '-') {
    negative = *p == '-';
    ++p;
  }
  int base = 10;
  if (end - p > 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
    base = 16;
    p += 2;
  }
  uint64_t magnitude = 0;
  auto [next, ec] = std::from_chars(p, end, magnitude, base);
  if (ec == std::errc::invalid_argument) return nullptr;
  if (ec == std::errc::result_out_of_range) magnitude = UINT64_MAX;
  // Hex values are 32-bit patterns (PixelTexture pixels); decimals saturate.
  int64_t value;
  if (base == 16) {
    value = int64_t(int32_t(uint32_t(magnitude)));
  } else {
    value = magnitude > uint64_t(INT32_MAX) + (negative ? 1 : 0)
                ? (negative ? INT32_MIN : INT32_MAX)
                : (negative ? -int64_t(magnitude) : int64_t(magnitude));
    negative = false;
  }
  out.push_back(int32_t(negative ? -value : value));
  // Skip a fraction written where an integer belongs ("1.0").
  while (next < end && !isSeparator(*next) && *next != ']') ++next;
  return next;
}

const Field* valueField(const Node& node, std::string_view name) {
  const Field* f = node.find(name);
  return f && f->nodes.empty() ? f : nullptr;
}

template <std::size_t N>
std::array<float, N> getVector(const Node& node, std::string_view name, std::array<float, N> fallback) {
  const Field* f = valueField(node, name);
  if (!f) return fallback;
  std::vector<float> values;
  parseFloats(f->text, values);
  if (values.size() < N) return fallback;
  std::array<float, N> result;
  for (std::size_t i = 0; i < N; ++i) result[i] = values[i];
  return result;
}

}  // namespace

void parseFloats(std::string_view text, std::vector<float>& out) {
  reserveItems(text, out);
  forEachItem(text, [&](const char* p, const char* end) { return takeReal(p, end, out); });
}

void parseDoubles(std::string_view text, std::vector<double>& out) {
  reserveItems(text, out);
  forEachItem(text, [&](const char* p, const char* end) { return takeReal(p, end, out); });
}

void parseInts(std::string_view text, std::vector<int32_t>& out) {
  reserveItems(text, out);
  forEachItem(text, [&](const char* p, const char* end) { return takeInt(p, end, out); });
}

bool parseBool(std::string_view text, bool fallback) {
  std::size_t b = 0, e = text.size();
  while (b < e && isSeparator(text[b])) ++b;
  while (e > b && isSeparator(text[e - 1])) --e;
  std::string_view word = text.substr(b, e - b);
  auto same = [&](std::string_view lower) {
    if (word.size() != lower.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i)
      if ((word[i] | 0x20) != lower[i]) return false;
    return true;
  };
  if (same("true")) return true;
  if (same("false")) return false;
  return fallback;
}

bool parseStrings(std::string_view text, std::vector<std::string>& out, std::size_t maxCount) {
  std::size_t i = text.find('"');
  if (i == std::string_view::npos) {
    // An unquoted MFString is common in hand-written XML: one item.
    std::size_t b = 0, e = text.size();
    while (b < e && isSeparator(text[b])) ++b;
    while (e > b && isSeparator(text[e - 1])) --e;
    if (e <= b) return false;
    if (maxCount == 0) return true;
    out.emplace_back(text.substr(b, e - b));
    return false;
  }
  for (std::size_t count = 0;; ++count) {
    i = text.find('"', i);
    if (i == std::string_view::npos) return false;
    if (count == maxCount) return true;
    ++i;
    std::string item;
    for (;;) {  // runs of plain characters are copied whole
      std::size_t special = i;
      while (special < text.size() && text[special] != '"' && text[special] != '\\') ++special;
      item.append(text, i, special - i);
      i = special;
      if (i >= text.size() || text[i] == '"') break;
      if (i + 1 < text.size()) ++i;  // the escaped character
      item += text[i++];
    }
    ++i;
    out.push_back(std::move(item));
    if (i >= text.size()) return false;
  }
}

float getFloat(const Node& node, std::string_view name, float fallback) {
  const Field* f = valueField(node, name);
  if (!f) return fallback;
  std::vector<float> values;
  parseFloats(f->text, values);
  return values.empty() ? fallback : values[0];
}

int32_t getInt(const Node& node, std::string_view name, int32_t fallback) {
  const Field* f = valueField(node, name);
  if (!f) return fallback;
  std::vector<int32_t> values;
  parseInts(f->text, values);
  return values.empty() ? fallback : values[0];
}

bool getBool(const Node& node, std::string_view name, bool fallback) {
  const Field* f = valueField(node, name);
  return f ? parseBool(f->text, fallback) : fallback;
}

Vec2 getVec2(const Node& node, std::string_view name, Vec2 fallback) { return getVector(node, name, fallback); }
Vec3 getVec3(const Node& node, std::string_view name, Vec3 fallback) { return getVector(node, name, fallback); }
Vec4 getVec4(const Node& node, std::string_view name, Vec4 fallback) { return getVector(node, name, fallback); }

std::vector<float> getFloats(const Node& node, std::string_view name) {
  std::vector<float> values;
  if (const Field* f = valueField(node, name)) parseFloats(f->text, values);
  return values;
}

std::vector<int32_t> getInts(const Node& node, std::string_view name) {
  std::vector<int32_t> values;
  if (const Field* f = valueField(node, name)) parseInts(f->text, values);
  return values;
}

std::string getString(const Node& node, std::string_view name, std::string_view fallback) {
  const Field* f = valueField(node, name);
  if (!f) return std::string(fallback);
  if (f->hasStrings) return f->strings.empty() ? std::string() : f->strings[0];
  return f->text;
}

std::vector<std::string> getStrings(const Node& node, std::string_view name, std::size_t maxCount, bool* cut) {
  std::vector<std::string> values;
  bool more = false;
  if (const Field* f = valueField(node, name)) {
    if (!f->hasStrings) {
      more = parseStrings(f->text, values, maxCount);
    } else {
      more = f->strings.size() > maxCount;
      values.assign(f->strings.begin(), more ? f->strings.begin() + std::ptrdiff_t(maxCount) : f->strings.end());
    }
  }
  if (cut) *cut = more;
  return values;
}

const Node* getNode(const Node& node, std::string_view name) {
  const Field* f = node.find(name);
  return f && !f->nodes.empty() ? f->nodes[0] : nullptr;
}

const std::vector<Node*>& getNodes(const Node& node, std::string_view name) {
  static const std::vector<Node*> none;
  const Field* f = node.find(name);
  return f ? f->nodes : none;
}

}  // namespace X3DTK
