#include "project/QvnProject.h"

#include "project/XmlText.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <string>

namespace tarvik {

namespace {

constexpr std::string_view orvaneElement = "TARVIK_ORVANE";
constexpr std::size_t maxOrvaneDepth = 512;

// Reads only the top-level "version" and stops at the first sign that the text is no object:
// the rest of the document may be large and is not needed to store it.
class VersionReader : public nlohmann::json_sax<nlohmann::json> {
public:
    bool isObject = false;
    /// The value of the top-level "version" key when it is an integer.
    std::optional<std::int64_t> version;

    bool null() override { return value(std::nullopt); }
    bool boolean(bool) override { return value(std::nullopt); }
    bool number_integer(number_integer_t v) override { return value(std::int64_t{v}); }
    bool number_unsigned(number_unsigned_t v) override {
        return value(v > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
                         ? std::numeric_limits<std::int64_t>::max()
                         : static_cast<std::int64_t>(v));
    }
    bool number_float(number_float_t v, const string_t&) override {
        if (!std::isfinite(v) || v != std::trunc(v)) {
            return value(std::nullopt);
        }
        // Beyond 2^63 a double is still integral; it saturates rather than overflow the cast.
        constexpr double limit = 9223372036854775808.0;
        return value(v >= limit   ? std::numeric_limits<std::int64_t>::max()
                     : v < -limit ? std::numeric_limits<std::int64_t>::min()
                                  : static_cast<std::int64_t>(v));
    }
    bool string(string_t&) override { return value(std::nullopt); }
    bool binary(binary_t&) override { return value(std::nullopt); }
    bool start_object(std::size_t) override {
        if (m_depth == 0) {
            isObject = true;
        }
        return open();
    }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(); }
    bool end_array() override { return close(); }
    bool key(string_t& name) override {
        m_versionKey = m_depth == 1 && name == "version";
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        m_failed = true;
        return false;
    }

    bool failed() const { return m_failed; }

private:
    bool value(std::optional<std::int64_t> v) {
        if (m_depth == 1 && m_versionKey) {
            // A repeated key: the last one counts, as the document readers see it.
            version = v;
        }
        m_versionKey = false;
        return true;
    }
    bool open() {
        if (m_depth == 1 && m_versionKey) {
            version = std::nullopt;
        }
        m_versionKey = false;
        if (++m_depth > maxOrvaneDepth) {
            m_failed = true;
            return false;
        }
        return true;
    }
    bool close() {
        --m_depth;
        return true;
    }

    std::size_t m_depth = 0;
    bool m_versionKey = false;
    bool m_failed = false;
};

} // namespace

std::int64_t QvnProject::orvaneVersion(std::string_view text) {
    VersionReader reader;
    const bool done = nlohmann::json::sax_parse(text.begin(), text.end(), &reader,
                                                nlohmann::json::input_format_t::json, true);
    if (!done || reader.failed() || !reader.isObject) {
        return 0;
    }
    return reader.version.value_or(0);
}

std::optional<std::vector<std::uint8_t>> QvnProject::orvaneDocument() const {
    const XmlNode* element = m_root->findChild(orvaneElement);
    if (element == nullptr || !element->text) {
        return std::nullopt;
    }
    return std::vector<std::uint8_t>(element->text->begin(), element->text->end());
}

const std::string* QvnProject::orvaneText() const {
    const XmlNode* element = m_root->findChild(orvaneElement);
    return element != nullptr && element->text ? &*element->text : nullptr;
}

void QvnProject::setOrvaneDocument(const std::optional<std::vector<std::uint8_t>>& data) {
    std::string text;
    if (data) {
        text.assign(data->begin(), data->end());
        // Checked before anything is removed: bytes that cannot be stored must not cost the
        // project the visualisation it already has.
        if (xmltext::checkText(text, false).fault != xmltext::TextFault::none) {
            return;
        }
    }
    erase_if(m_root->children, [](const XmlNodePtr& c) { return c->name == orvaneElement; });
    if (!data) {
        return;
    }
    const std::int64_t version = orvaneVersion(text);
    m_root->append(XmlNode::make(std::string(orvaneElement), {{"VERSION", std::to_string(version)}},
                                 {}, std::move(text)));
}

} // namespace tarvik
