/*
 * Moves a compiled program into a board and reads it back for comparison. An upload asks for the
 * status, stops the board, sends the constants and the image, then starts it; the first refusal
 * throws PlcError and ends the sequence. A verification only reads, and collects texts instead of
 * stopping at the first finding. Both directions cut the image into 16-byte lines, up to 8 per
 * request, and the constant tables into blocks of up to 240 bytes, so the two sides have to change
 * together. Requests go through m_master, pauses and deadlines through m_clock.
 */
#include "comm/PlcUploader.h"

#include "comm/CommProfile.h"
#include "comm/CommSettings.h"
#include "comm/PlcError.h"
#include "comm/QbnUdpMaster.h"
#include "compiler/CompiledProgram.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace tarvik {

namespace {

using std::chrono::milliseconds;

// A program line is 8 words; a block request carries at most 8 lines.
constexpr std::size_t lineBytes = 16;
// Has to stay half of lineBytes: requests state the line width in words, while the chunks are cut
// in bytes.
constexpr std::uint16_t lineWords = 8;
constexpr std::size_t linesPerRequest = 8;
// Element bytes of one constant block request.
constexpr int constantRequestBytes = 240;

// Twenty looks have nineteen pauses between them, so a board gets 3.8 s to stop, plus the time the
// reads take.
constexpr int stopLooks = 20;
constexpr milliseconds stopPause{200};
constexpr milliseconds startCheck{1000};
constexpr milliseconds startPause{100};
constexpr milliseconds verifyRetryPause{200};
constexpr milliseconds verifyGiveUp{3000};

// Low byte first, so 0x1234 becomes {0x34, 0x12}; controlValue() puts the word together in the
// same order.
constexpr std::array<std::uint8_t, 2> controlBytes(std::uint16_t word) {
    return {static_cast<std::uint8_t>(word & 0xFF), static_cast<std::uint8_t>(word >> 8)};
}

// The member pointer lets upload() and verify() walk the same list of tables. `size` is the bytes
// per element; it is used as a divisor, so it must not be 0, and it must not exceed
// constantRequestBytes.
struct ConstantTable {
    std::uint16_t area;
    std::uint8_t kind;
    int size;
    const char* name;
    std::vector<std::uint8_t> CompiledProgram::*bytes;
};

// With 240 bytes per request, a 2-byte element gives 120 elements per block and a 4-byte element
// 60.
constexpr ConstantTable constantTables[] = {
    {500, 0, 2, "Int", &CompiledProgram::romInt},
    {501, 1, 4, "Long", &CompiledProgram::romLong},
    {502, 2, 4, "Float", &CompiledProgram::romFloat},
};

// Callers may pass an empty function; calling that would throw std::bad_function_call.
void report(const PlcUploader::Progress& progress, const std::string& text, double fraction) {
    if (progress) {
        progress(text, fraction);
    }
}

// Lines are counted from every image byte: counting whole words only would drop the last byte
// of an odd-length image, and a one-byte image altogether.
std::size_t lineCount(std::size_t imageBytes) {
    // Rounds up: 1 byte gives 16 / 16 = 1 line and 17 bytes give 32 / 16 = 2. An empty image gives
    // 0, so the loops over the lines do not run at all.
    return (imageBytes + lineBytes - 1) / lineBytes;
}

std::string lineText(std::size_t first) {
    return "program, řádek " + std::to_string(first);
}

std::string programText(std::size_t done, std::size_t total) {
    return "Program " + std::to_string(done) + " / " + std::to_string(total) + " B";
}

// Silence and an answer shorter than one word both give none, which the stop and start loops treat
// as "not known yet" and look again. Bytes after the first two are ignored.
std::optional<std::uint16_t> controlValue(const std::optional<std::vector<std::uint8_t>>& answer) {
    if (!answer || answer->size() < 2) {
        return std::nullopt;
    }
    return static_cast<std::uint16_t>((*answer)[0] | ((*answer)[1] << 8));
}

} // namespace

PlcUploader::PlcUploader(std::shared_ptr<QbnMaster> master, const CommClock& clock)
    : m_master(std::move(master)), m_clock(&clock) {}

PlcUploader::PlcUploader(const CommSettings& settings)
    : m_master(std::make_shared<QbnUdpMaster>(
          settings.host, settings.port, 0, settings.password, settings.plcAddress,
          settings.pcAddress, std::min(settings.timeoutMs, CommProfile::maxMasterTimeoutMs))),
      m_clock(&CommClock::steady()) {}

// The order matters: the board is seen to be stopped before its memory is overwritten, and since
// each step throws on failure, the start is not sent after an incomplete transfer.
void PlcUploader::upload(const CompiledProgram& program, const Progress& progress) {
    report(progress, "Spojení s PLC", 0);
    // Only the presence of an answer counts, not its value; a silent board is found before
    // anything on it is changed.
    if (!m_master->status()) {
        throw PlcError::noResponse("stav");
    }
    report(progress, "Zastavení programu", 0.05);
    stopProgram();
    report(progress, "Konstanty", 0.1);
    // verify() uses the same condition. If the two differed, it would compare tables that were not
    // sent, or pass over some that were.
    if (!program.romInImage) {
        for (const ConstantTable& table : constantTables) {
            const std::vector<std::uint8_t>& bytes = program.*table.bytes;
            if (!bytes.empty()) {
                writeConstants(table.area, table.kind, table.size, bytes);
            }
        }
    }
    writeProgram(program.image, progress);
    report(progress, "Spuštění programu", 0.97);
    startProgram();
    report(progress, "Hotovo", 1);
}

// An accepted write is not yet taken as a stop: the control word is read back until it holds the
// stopped value. An unreadable answer compares unequal to that value and merely uses up one look.
void PlcUploader::stopProgram() {
    if (!m_master->writeVM(0, controlAddress, controlBytes(QbnRequests::runControlStop))) {
        throw PlcError::writeFailed("stop");
    }
    for (int look = 1; look <= stopLooks; ++look) {
        if (controlValue(m_master->readVM(0, controlAddress)) == QbnRequests::runControlStopped) {
            return;
        }
        if (look < stopLooks) {
            m_clock->sleepFor(stopPause);
        }
    }
    throw PlcError::notStopped();
}

// Positions and counts are in elements, not bytes. A table of 500 bytes with 4-byte elements has
// 125 elements and goes out as 60, 60 and 5, starting at 0, 60 and 120.
void PlcUploader::writeConstants(std::uint16_t area, std::uint8_t kind, int size,
                                 std::span<const std::uint8_t> bytes) {
    const std::size_t elementBytes = static_cast<std::size_t>(size);
    const std::size_t elements = bytes.size() / elementBytes;
    const std::size_t perRequest = static_cast<std::size_t>(constantRequestBytes / size);
    for (std::size_t start = 0; start < elements; start += perRequest) {
        const std::size_t count = std::min(perRequest, elements - start);
        if (!m_master->writeMemory(area, static_cast<std::uint16_t>(start),
                                   static_cast<std::uint16_t>(count), 0, 1, kind,
                                   bytes.subspan(start * elementBytes, count * elementBytes))) {
            throw PlcError::writeFailed("konstanty " + std::to_string(area));
        }
    }
}

void PlcUploader::writeProgram(std::span<const std::uint8_t> image, const Progress& progress) {
    const std::size_t total = image.size();
    const std::size_t lines = lineCount(total);
    for (std::size_t first = 0; first < lines; first += linesPerRequest) {
        const std::size_t n = std::min(lines - first, linesPerRequest);
        const std::size_t begin = first * lineBytes;
        const std::size_t end = std::min((first + n) * lineBytes, total);
        std::vector<std::uint8_t> chunk(image.begin() + static_cast<std::ptrdiff_t>(begin),
                                        image.begin() + static_cast<std::ptrdiff_t>(end));
        // The request announces n whole lines, so a partly filled last line is padded with zeros
        // to its 16 bytes.
        chunk.resize(n * lineBytes, 0);
        if (!m_master->writeMemory(programArea, static_cast<std::uint16_t>(first),
                                   static_cast<std::uint16_t>(n), 0, lineWords, 0, chunk)) {
            throw PlcError::writeFailed(lineText(first));
        }
        // The text counts image bytes without the padding; the fraction goes by lines and runs up
        // to 0.95, below the 0.97 that upload() reports next.
        report(progress, programText(end, total),
               0.15 + 0.8 * static_cast<double>(first + n) / static_cast<double>(lines));
    }
}

void PlcUploader::startProgram() {
    if (!m_master->writeVM(0, controlAddress, controlBytes(QbnRequests::runControlRun))) {
        throw PlcError::writeFailed("start");
    }
    // Only a board that still reports the stopped word has failed to start; one that stays
    // silent for the whole second counts as running.
    const CommClock::TimePoint deadline = m_clock->now() + startCheck;
    // The first readable control word decides: the stopped value throws, and another value ends
    // the check at once without waiting out the second.
    while (m_clock->now() < deadline) {
        if (const std::optional<std::uint16_t> value =
                controlValue(m_master->readVM(0, controlAddress))) {
            if (*value == QbnRequests::runControlStopped) {
                throw PlcError::notStarted();
            }
            return;
        }
        // Near the deadline only the remaining time is slept, for example 40 ms instead of 100.
        m_clock->sleepFor(std::min<CommClock::Duration>(startPause, deadline - m_clock->now()));
    }
}

// The image and each constant table give at most one text, and a finding in one does not keep the
// others from being checked. A board that stays silent on the status or on program lines ends the
// verification with PlcError instead.
std::vector<std::string> PlcUploader::verify(const CompiledProgram& program,
                                             const Progress& progress) {
    report(progress, "Spojení s PLC", 0);
    if (!m_master->status()) {
        throw PlcError::noResponse("stav");
    }
    std::vector<std::string> texts;
    bool differs = false;
    // One real difference is enough for the closing text to say that the program differs, even if
    // other parts could not be read.
    const auto take = [&](std::optional<Finding> found) {
        if (found) {
            differs = differs || found->differs;
            texts.push_back(std::move(found->text));
        }
    };
    take(verifyProgram(program.image, progress));
    if (!program.romInImage) {
        for (const ConstantTable& table : constantTables) {
            const std::vector<std::uint8_t>& bytes = program.*table.bytes;
            if (!bytes.empty()) {
                take(verifyConstants(table.area, table.kind, table.size, table.name, bytes));
            }
        }
    }
    // A board that could not be read back completely is neither equal nor known to differ.
    report(progress,
           texts.empty() ? "Program v PLC odpovídá projektu"
           : differs     ? "Program v PLC se liší"
                         : "Program v PLC nejde ověřit",
           1);
    return texts;
}

// The time limit runs from the first failed read of this call, not from the call itself, so each
// request gets its own 3 s. If reads failed instantly, they would repeat every 200 ms and the
// sixteenth failure, at 3000 ms, would throw. A short answer is returned as it is; the caller
// checks its length.
std::vector<std::uint8_t> PlcUploader::readProgramLines(std::uint16_t first, std::uint16_t count) {
    std::optional<CommClock::TimePoint> firstFailure;
    for (;;) {
        if (std::optional<std::vector<std::uint8_t>> answer =
                m_master->readMemory(programArea, first, count, 0, lineWords, 0)) {
            return *answer;
        }
        const CommClock::TimePoint now = m_clock->now();
        if (!firstFailure) {
            firstFailure = now;
        } else if (now - *firstFailure >= verifyGiveUp) {
            throw PlcError::noResponse(lineText(first));
        }
        m_clock->sleepFor(verifyRetryPause);
    }
}

// Ends at the first differing byte or the first short answer, so later lines are not read.
std::optional<PlcUploader::Finding> PlcUploader::verifyProgram(std::span<const std::uint8_t> image,
                                                               const Progress& progress) {
    const std::size_t total = image.size();
    const std::size_t lines = lineCount(total);
    for (std::size_t first = 0; first < lines; first += linesPerRequest) {
        const std::size_t n = std::min(lines - first, linesPerRequest);
        const std::vector<std::uint8_t> answer =
            readProgramLines(static_cast<std::uint16_t>(first), static_cast<std::uint16_t>(n));
        const std::size_t begin = first * lineBytes;
        // Leaves the zero padding out of the comparison: for a 130-byte image the last request
        // asks for 16 bytes, but only 130 - 128 = 2 are compared.
        const std::size_t wanted = std::min((first + n) * lineBytes, total) - begin;
        const std::size_t compared = std::min(answer.size(), wanted);
        // What did arrive is compared before the length is judged, so a difference in a short
        // answer is reported as a difference and not as unreadable.
        for (std::size_t i = 0; i < compared; ++i) {
            if (answer[i] != image[begin + i]) {
                char text[80];
                std::snprintf(text, sizeof text,
                              "Program se liší na adrese 0x%04X (PLC %02X, projekt %02X)",
                              static_cast<unsigned>(begin + i), answer[i], image[begin + i]);
                return Finding{text, true};
            }
        }
        // A short answer must not pass for a matching program.
        if (compared < wanted) {
            return Finding{"Program v PLC nejde přečíst celý (řádek " + std::to_string(first) + ")",
                           false};
        }
        report(progress, programText(begin + wanted, total),
               0.1 + 0.8 * static_cast<double>(first + n) / static_cast<double>(lines));
    }
    return std::nullopt;
}

// Blocks are cut as in writeConstants(). Unlike program lines, a failed read is not repeated: the
// first missing or short block ends the reading, and the bytes gathered so far are still compared.
std::optional<PlcUploader::Finding>
PlcUploader::verifyConstants(std::uint16_t area, std::uint8_t kind, int size,
                             const std::string& name, std::span<const std::uint8_t> table) {
    const std::size_t elementBytes = static_cast<std::size_t>(size);
    const std::size_t elements = table.size() / elementBytes;
    const std::size_t perRequest = static_cast<std::size_t>(constantRequestBytes / size);
    std::vector<std::uint8_t> read;
    bool complete = true;
    for (std::size_t start = 0; start < elements && complete; start += perRequest) {
        const std::size_t count = std::min(perRequest, elements - start);
        const std::optional<std::vector<std::uint8_t>> answer = m_master->readMemory(
            area, static_cast<std::uint16_t>(start), static_cast<std::uint16_t>(count), 0, 1, kind);
        const std::size_t wanted = count * elementBytes;
        // Surplus bytes are cut off and a missing answer counts as 0 bytes, which is less than
        // `wanted` and so clears `complete`.
        const std::size_t got = answer ? std::min(answer->size(), wanted) : 0;
        if (answer) {
            read.insert(read.end(), answer->begin(),
                        answer->begin() + static_cast<std::ptrdiff_t>(got));
        }
        complete = got == wanted;
    }
    // `read` cannot grow longer than the table, which keeps this comparison within the table's
    // range. With nothing read it is true, and the case falls through to the unreadable text.
    const bool equalSoFar = std::equal(read.begin(), read.end(), table.begin());
    // Bytes after the last whole element are not requested, so a table with such a rest counts as
    // different: 10 bytes of 4-byte elements give only 8 read.
    if (!equalSoFar || (complete && read.size() != table.size())) {
        return Finding{"Konstanty " + name + " v PLC se liší od projektu", true};
    }
    if (!complete) {
        return Finding{"Konstanty " + name + " v PLC nejde přečíst", false};
    }
    return std::nullopt;
}

} // namespace tarvik
