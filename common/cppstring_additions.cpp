#include "cppstring_additions.h"

#include <QLocale>
#include <QStringDecoder>
#include <QStringEncoder>

#include <array>
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>
#include <system_error>

static_assert(sizeof(wchar_t) == 4, "the engine's wide characters are 32 bits");

namespace cppstring_additions {

namespace {

// Every double has an exact decimal expansion with at most this many fraction digits.
constexpr int kExactFractionDigits = 1074;

bool isDigit(QChar c) {
  return c >= u'0' && c <= u'9';
}

qsizetype skipBlanks(QStringView text, qsizetype i) {
  while (i < text.size() && (text[i] == u' ' || text[i] == u'\t' || text[i] == u'\n' ||
                             text[i] == u'\r' || text[i] == u'\f' || text[i] == u'\v'))
    ++i;
  return i;
}

// The power of ten of the first significant digit of a decimal number text such as
// "0.00012e-3"; only asked for texts that are out of range, so its sign tells an overflow
// from an underflow.
long long decimalOrder(std::string_view number) {
  const auto e = number.find_first_of("eE");
  const std::string_view mantissa = number.substr(0, e);
  long long exponent = 0;
  if (e != std::string_view::npos) {
    std::string_view digits = number.substr(e + 1);
    bool negative = false;
    if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) {
      negative = digits[0] == '-';
      digits.remove_prefix(1);
    }
    for (char c : digits) exponent = std::min<long long>(exponent * 10 + (c - '0'), 1LL << 40);
    if (negative) exponent = -exponent;
  }
  const auto point = std::min(mantissa.find('.'), mantissa.size());
  const auto first = mantissa.find_first_of("123456789");
  if (first == std::string_view::npos) return -1;
  const long long order = first < point ? static_cast<long long>(point - first - 1)
                                        : -static_cast<long long>(first - point);
  return order + exponent;
}

// The plain number reading shared by the double and float forms: only ASCII decimal text is
// taken, so that words such as "inf" or "nan" and hexadecimal forms read as 0.
template <typename T>
T plainValue(QStringView text) {
  qsizetype i = skipBlanks(text, 0);
  bool negative = false;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
    negative = text[i] == u'-';
    ++i;
  }
  std::string ascii;
  for (; i < text.size(); ++i) {
    const QChar c = text[i];
    if (!(isDigit(c) || c == u'.' || c == u'e' || c == u'E' || c == u'+' || c == u'-')) break;
    ascii.push_back(static_cast<char>(c.unicode()));
  }
  if (ascii.empty() || !(std::isdigit(static_cast<unsigned char>(ascii[0])) || ascii[0] == '.'))
    return T(0);
  T value = T(0);
  // from_chars reads the longest prefix that is a number; an exponent without digits is
  // left unread, as is any second sign.
  const auto result =
      std::from_chars(ascii.data(), ascii.data() + ascii.size(), value, std::chars_format::general);
  if (result.ec == std::errc::invalid_argument) return T(0);
  // Out of range: the nearest representable end, with the sign of the text.
  if (result.ec == std::errc::result_out_of_range)
    value = decimalOrder(std::string_view(ascii.data(), result.ptr - ascii.data())) >= 0
                ? std::numeric_limits<T>::infinity()
                : T(0);
  return negative ? -value : value;
}

// Rounds the exact decimal digits of a non-negative value (integer digits, fraction digits)
// to n fraction digits, halves to even.
void roundHalfEven(std::string& integer, std::string& fraction, unsigned n) {
  bool up = false;
  if (fraction.size() > n) {
    const char first = fraction[n];
    if (first > '5') {
      up = true;
    } else if (first == '5') {
      const bool beyond = fraction.find_first_not_of('0', n + 1) != std::string::npos;
      const char last = n > 0 ? fraction[n - 1] : integer.back();
      up = beyond || ((last - '0') % 2 == 1);
    }
    fraction.resize(n);
  }
  fraction.append(n - fraction.size(), '0');
  if (!up) return;
  for (auto it = fraction.rbegin(); it != fraction.rend(); ++it) {
    if (*it != '9') {
      ++*it;
      return;
    }
    *it = '0';
  }
  for (auto it = integer.rbegin(); it != integer.rend(); ++it) {
    if (*it != '9') {
      ++*it;
      return;
    }
    *it = '0';
  }
  integer.insert(integer.begin(), '1');
}

}  // namespace

QString stringWithwstring(const std::wstring& wide) {
  QStringDecoder decoder(kEncoding_wchar_t, QStringConverter::Flag::Stateless |
                                                QStringConverter::Flag::ConvertInitialBom);
  const QByteArrayView bytes(reinterpret_cast<const char*>(wide.data()),
                             static_cast<qsizetype>(wide.size() * sizeof(wchar_t)));
  return decoder.decode(bytes);
}

std::optional<QString> stringWithstring(const std::string& narrow) {
  QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless |
                                                     QStringConverter::Flag::ConvertInitialBom);
  const QString text = decoder.decode(QByteArrayView(narrow.c_str(), std::strlen(narrow.c_str())));
  if (decoder.hasError()) return std::nullopt;
  return text;
}

std::optional<QString> stringWithLocalDouble(double value, unsigned fractionDigits) {
  if (!std::isfinite(value) || fractionDigits > kMaxLocalFractionDigits) return std::nullopt;
  // The exact decimal digits first, so that the rounding below sees true halves.
  std::array<char, 1500> buffer;
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), std::fabs(value),
                                    std::chars_format::fixed, kExactFractionDigits);
  if (result.ec != std::errc()) return std::nullopt;
  const std::string exact(buffer.data(), result.ptr);
  const auto point = exact.find('.');
  std::string integer = exact.substr(0, point);
  std::string fraction = point == std::string::npos ? std::string() : exact.substr(point + 1);
  roundHalfEven(integer, fraction, fractionDigits);

  const QLocale locale;
  std::array<QString, 10> digits;
  for (int d = 0; d < 10; ++d) digits[d] = locale.toString(d);
  QString text;
  if (std::signbit(value)) text += locale.negativeSign();
  for (char c : integer) text += digits[c - '0'];
  if (fractionDigits > 0) {
    text += locale.decimalPoint();
    for (char c : fraction) text += digits[c - '0'];
  }
  return text;
}

std::wstring getwstring(const QString& text) {
  QStringEncoder encoder(kEncoding_wchar_t, QStringConverter::Flag::Stateless);
  const QByteArray bytes = encoder.encode(text);
  std::wstring wide(static_cast<std::size_t>(bytes.size()) / sizeof(wchar_t), L'\0');
  std::memcpy(wide.data(), bytes.constData(), wide.size() * sizeof(wchar_t));
  return wide;
}

std::string getstring(const QString& text) {
  const QByteArray bytes = text.toUtf8();
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

bool isAsciiLossless(QStringView text) {
  for (QChar c : text)
    if (c.unicode() > 0x7F) return false;
  return true;
}

double plainDoubleValue(QStringView text) {
  return plainValue<double>(text);
}

float plainFloatValue(QStringView text) {
  return plainValue<float>(text);
}

std::int32_t plainIntValue(QStringView text) {
  qsizetype i = skipBlanks(text, 0);
  bool negative = false;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
    negative = text[i] == u'-';
    ++i;
  }
  // Accumulated as a magnitude that stops growing once past the int32 range.
  constexpr std::int64_t kLimit = std::int64_t(std::numeric_limits<std::int32_t>::max()) + 1;
  std::int64_t magnitude = 0;
  for (; i < text.size() && isDigit(text[i]); ++i)
    magnitude = std::min<std::int64_t>(magnitude * 10 + (text[i].unicode() - u'0'), kLimit);
  if (negative) return static_cast<std::int32_t>(-magnitude);
  return static_cast<std::int32_t>(std::min<std::int64_t>(magnitude, kLimit - 1));
}

}  // namespace cppstring_additions
