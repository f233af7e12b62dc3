/*
 * Gives a computed report its file name and its two forms, CSV text and a PDF drawn with cairo.
 * The name is cleaned, then cut so that the date and extension still fit behind it. The PDF is
 * drawn into a string in memory through a stream callback and reaches the disk only after cairo
 * has finished without an error. Both forms take their dates and values from the same formatting
 * helpers in OrvaneReports, so they show the same texts for these.
 */
#include "visualisation/OrvaneReportResult.h"

#include "AtomicFile.h"
#include "visualisation/OrvaneAudit.h"
#include "visualisation/OrvaneReportPeriod.h"
#include "visualisation/OrvaneReports.h"

#include <cairo/cairo-pdf.h>
#include <cairo/cairo.h>
#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <limits>
#include <memory>

namespace tarvik {

namespace {

// Counted in bytes, not characters: a Czech letter with a diacritic takes two bytes in UTF-8.
constexpr std::size_t fileNameBytes = 255;
// The page size is in points of 1/72 inch, the unit of cairo's PDF surfaces; 595 by 842 is A4.
constexpr double pageWidth = 595;
constexpr double pageHeight = 842;
// Labels start at x = 50 and the next column at x = 300. Cairo does not clip text at a column's
// edge, so long labels are shortened.
constexpr std::size_t pdfLabelCharacters = 45;

// Uses the character cutter with no effective limit, so the length is not what shortens a text.
// Cairo refuses text that is not valid UTF-8 and puts the whole context into an error state, which
// would fail the PDF.
std::string validUtf8(std::string_view text) {
    return OrvaneAudit::firstCharacters(text, std::numeric_limits<std::size_t>::max());
}

/// A name with the characters that cannot stand in a file name replaced, the blanks at both
/// ends and leading dots removed: a name beginning with "." could never be fetched.
std::string safeName(std::string_view name) {
    std::string result;
    for (const char c : name) {
        const bool forbidden = c == '/' || c == '\\' || c == ':' || c == '?' || c == '*' ||
                               c == '"' || c == '<' || c == '>' || c == '|' || c == '\0';
        // Comparing single bytes is enough, since no byte of a multi-byte UTF-8 character equals
        // one of these ASCII characters.
        result += forbidden ? '-' : c;
    }
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    // Blanks and dots are skipped together at the front, in whatever order they come: " ..Hala/1 "
    // becomes "Hala-1". A name of dots alone becomes empty, and fileName() then turns to the id.
    std::size_t start = 0;
    while (start < result.size() && (blank(result[start]) || result[start] == '.')) {
        ++start;
    }
    std::size_t end = result.size();
    while (end > start && blank(result[end - 1])) {
        --end;
    }
    return validUtf8(std::string_view(result).substr(start, end - start));
}

/// The longest beginning of the text of at most the given bytes that ends between two
/// user-perceived characters.
std::string cutToBytes(const std::string& text, std::size_t bytes) {
    if (text.size() <= bytes) {
        return text;
    }
    const icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(text);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> breaks(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status)) {
        return {};
    }
    // The iterator refers to this string rather than owning it, so the string must stay alive and
    // unchanged during the loop.
    breaks->setText(unicode);
    std::string kept;
    for (std::int32_t start = breaks->first(), end = breaks->next();
         end != icu::BreakIterator::DONE; start = end, end = breaks->next()) {
        std::string character;
        unicode.tempSubStringBetween(start, end).toUTF8String(character);
        // The limit is checked before a character is added, so none is split. "Žár" takes 2 + 2 +
        // 1 bytes: a limit of 4 keeps "Žá", a limit of 3 only "Ž".
        if (kept.size() + character.size() > bytes) {
            break;
        }
        kept += character;
    }
    return kept;
}

std::string title(OrvaneReportDef::Agg agg) {
    const auto& titles = OrvaneReportDef::aggTitles();
    const auto found = titles.find(agg);
    return found != titles.end() ? found->second : std::string();
}

// Cairo calls this with successive pieces of the PDF, so each is appended; the closure is the
// string that collects them.
cairo_status_t appendToString(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

/// Text drawing with the report's coordinates, y counted from the bottom edge.
class Page {
public:
    explicit Page(cairo_t* context) : m_context(context) {}

    // Font, size and colour are set on each call because drawTableHeader() changes them on the
    // same context. A y of 790 lands 52 points below the top edge, as cairo counts downwards.
    void text(double x, double y, bool bold, double size, const std::string& line) const {
        cairo_select_font_face(m_context, "Helvetica", CAIRO_FONT_SLANT_NORMAL,
                               bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(m_context, size);
        cairo_set_source_rgb(m_context, 0, 0, 0);
        cairo_move_to(m_context, x, pageHeight - y);
        cairo_show_text(m_context, line.c_str());
    }

private:
    cairo_t* m_context;
};

} // namespace

std::string OrvaneReportResult::fileName(std::string_view extension,
                                         const std::string& zoneID) const {
    std::string base = safeName(def.name);
    if (base.empty()) {
        base = safeName(def.id);
    }
    if (base.empty()) {
        base = "report";
    }
    // The time uses "-" between hours and minutes because ":" is among the characters safeName()
    // replaces. The start of the period is part of the name, so making a report again for the same
    // period gives the same name.
    const std::string tail =
        " " + OrvaneReportPeriod::formatMoment(from, "yyyy-MM-dd HH-mm", "en_US_POSIX", zoneID) +
        "." + std::string(extension);
    // A longer name could never be written.
    const std::size_t room = tail.size() < fileNameBytes ? fileNameBytes - tail.size() : 0;
    // Only the name is shortened, never the date or the extension. " 2024-05-10 06-00.csv" takes
    // 21 bytes, which leaves 234 for the name.
    return cutToBytes(base, room) + tail;
}

// Fields are separated by semicolons because formatValue() writes a decimal comma. write() puts
// the byte order mark in front.
std::string OrvaneReportResult::csvText(const std::string& zoneID) const {
    std::string text;
    const auto line = [&](const std::string& content) { text += content + "\r\n"; };
    line("Report;" + OrvaneReports::csvField(def.name));
    line("Od;" + OrvaneReports::czechDate(from, zoneID));
    line("Do;" + OrvaneReports::czechDate(to, zoneID));
    line("Vytvořeno;" + OrvaneReports::czechDate(created, zoneID));
    line("");
    line("Proměnná;Funkce;Hodnota;Vzorků");
    for (const Row& row : rows) {
        const std::string name = title(row.agg);
        // A function without a title is shown by its raw value, so the column is not left blank.
        line(OrvaneReports::csvField(row.label) + ";" +
             (name.empty() ? std::string(OrvaneReportDef::rawValue(row.agg)) : name) + ";" +
             OrvaneReports::formatValue(row.value) + ";" + std::to_string(row.samples));
    }
    line("");
    line("Alarmy v období;" + std::to_string(alarms));
    line("Záznamy auditu v období;" + std::to_string(auditEntries));
    return text;
}

bool OrvaneReportResult::writePDF(const std::filesystem::path& file,
                                  const std::string& zoneID) const {
    std::string bytes;
    cairo_surface_t* surface =
        cairo_pdf_surface_create_for_stream(appendToString, &bytes, pageWidth, pageHeight);
    // Cairo returns a surface object even on failure, so the status is checked instead of a null
    // pointer, and the object still has to be destroyed.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return false;
    }
    cairo_t* context = cairo_create(surface);
    const Page page(context);
    const std::array<double, 4> columns{50, 300, 400, 490};

    page.text(50, 790, true, 16, validUtf8(def.name));
    page.text(50, 768, false, 9,
              "Období: " + OrvaneReports::czechDate(from, zoneID) + " – " +
                  OrvaneReports::czechDate(to, zoneID) +
                  "    Vytvořeno: " + OrvaneReports::czechDate(created, zoneID));
    double y = 740;
    // The header lowers y by 20, so rows start at 720 on the first page and at 770 on later ones.
    // In steps of 16 down to the limit of 70, that gives room for 41 and 44 rows.
    OrvaneReports::drawTableHeader(context, columns, y);
    for (const Row& row : rows) {
        if (y < 70) {
            cairo_show_page(context);
            y = 790;
            OrvaneReports::drawTableHeader(context, columns, y);
        }
        page.text(columns[0], y, false, 10,
                  OrvaneAudit::firstCharacters(row.label, pdfLabelCharacters));
        page.text(columns[1], y, false, 10, title(row.agg));
        page.text(columns[2], y, false, 10, OrvaneReports::formatValue(row.value));
        page.text(columns[3], y, false, 10, std::to_string(row.samples));
        y -= 16;
    }
    // The two closing lines stand 14 and 30 points below y. With y at 90 the lower one is at 60,
    // so anything less moves both to a new page.
    if (y < 90) {
        cairo_show_page(context);
        y = 790;
    }
    y -= 14;
    page.text(50, y, false, 10, "Alarmy v období: " + std::to_string(alarms));
    y -= 16;
    page.text(50, y, false, 10, "Záznamy auditu v období: " + std::to_string(auditEntries));
    cairo_show_page(context);
    // Cairo keeps the first error of a context, so this one check covers all the drawing above.
    const bool drawn = cairo_status(context) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(context);
    // Finishing makes cairo write the rest of the PDF through the callback. The bytes are complete
    // only after this, so the status is read and the file written afterwards.
    cairo_surface_finish(surface);
    const bool finished = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return drawn && finished && !AtomicFile::write(file, bytes);
}

} // namespace tarvik
