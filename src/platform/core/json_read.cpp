#include "platform/core/json_read.h"

#include <cstddef>

namespace plat {

namespace {

using json = nlohmann::json;

// A first pass that builds nothing: syntax, numbers and depth.
class Check final : public nlohmann::json_sax<json> {
 public:
  explicit Check(int limit) : limit_(limit) {}

  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override { return enter(); }
  bool key(string_t&) override { return true; }
  bool end_object() override { return leave(); }
  bool start_array(std::size_t) override { return enter(); }
  bool end_array() override { return leave(); }
  bool parse_error(std::size_t byte, const std::string&,
                   const nlohmann::detail::exception& e) override {
    // Only the position: the library's own text quotes what it read, which may be a secret.
    // 406 is its "number overflow" (7e308, 1e999): valid JSON that no double holds.
    error = e.id == 406 ? "holds a number too large to read"
                        : "not valid JSON (at byte " + std::to_string(byte) + ")";
    return false;
  }

  std::string error;

 private:
  bool enter() {
    if (++depth_ <= limit_) return true;
    error = "nested deeper than " + std::to_string(limit_) + " levels";
    return false;
  }
  bool leave() {
    --depth_;
    return true;
  }

  int limit_;
  int depth_ = 0;
};

}  // namespace

JsonRead readJson(std::string_view text, int depthLimit) {
  JsonRead out;
  out.value = json(json::value_t::discarded);
  Check check(depthLimit);
  if (!json::sax_parse(text.begin(), text.end(), &check) || !check.error.empty()) {
    out.error = check.error.empty() ? "not valid JSON" : check.error;
    return out;
  }
  out.value = json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
  if (out.value.is_discarded()) out.error = "not valid JSON";
  return out;
}

}  // namespace plat
