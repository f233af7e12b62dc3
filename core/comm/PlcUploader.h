#pragma once

#include "comm/CommClock.h"
#include "comm/QbnMaster.h"
#include "comm/QbnRequests.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tarvik {

struct CommSettings;
struct CompiledProgram;

/// Puts a compiled program into a board (stop, constants, program lines, start, run check)
/// and verifies a board against a program. Both block for the whole transfer and throw
/// PlcError; progress is reported on the calling thread.
class PlcUploader {
public:
    /// A text for the user and the fraction done, 0 to 1.
    using Progress = std::function<void(const std::string& text, double fraction)>;

    /// VM address (area 0) of the board's run-control word.
    static constexpr std::uint16_t controlAddress = QbnRequests::runControlAddress;
    /// Memory area code of the program image.
    static constexpr std::uint16_t programArea = 525;

    /// `clock` times the checks and pauses between looks; it outlives the uploader.
    explicit PlcUploader(std::shared_ptr<QbnMaster> master,
                         const CommClock& clock = CommClock::steady());
    /// Over a new UDP master from the settings, with their time-out but at most 2000 ms;
    /// throws CommError.
    explicit PlcUploader(const CommSettings& settings);

    /// Stops the board, writes the constants and the program, starts it and checks that it
    /// runs. A board left stopped by a failure is stopped again by the next upload.
    void upload(const CompiledProgram& program, const Progress& progress);
    /// One constant table in block writes of at most 240 bytes; a trailing partial element is
    /// not sent.
    void writeConstants(std::uint16_t area, std::uint8_t kind, int size,
                        std::span<const std::uint8_t> bytes);
    /// The differences between the board and the program, and what could not be read back;
    /// empty when the board holds the program.
    std::vector<std::string> verify(const CompiledProgram& program, const Progress& progress);

private:
    /// One text of a verification: a difference, or something that could not be read back.
    struct Finding {
        std::string text;
        bool differs = true;
    };

    void stopProgram();
    void writeProgram(std::span<const std::uint8_t> image, const Progress& progress);
    void startProgram();
    std::vector<std::uint8_t> readProgramLines(std::uint16_t first, std::uint16_t count);
    std::optional<Finding> verifyProgram(std::span<const std::uint8_t> image,
                                         const Progress& progress);
    std::optional<Finding> verifyConstants(std::uint16_t area, std::uint8_t kind, int size,
                                           const std::string& name,
                                           std::span<const std::uint8_t> table);

    std::shared_ptr<QbnMaster> m_master;
    const CommClock* m_clock;
};

} // namespace tarvik
