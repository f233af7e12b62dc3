/*
 * Shows a running board's variables as pin values and writes single variables back. The
 * constructor turns the project's wires into a map from an input to the output that feeds it. poll
 * copies the variable areas from the board through the master into m_memory, and outputValue and
 * inputValue read only that copy, so they cause no traffic. write goes straight to the board. The
 * status of the last poll has its own lock, while the program and the wires do not change after
 * construction.
 */
#include "comm/WatchSession.h"

#include "comm/CommSettings.h"
#include "comm/QbnUdpMaster.h"
#include "project/QvnProject.h"

#include <algorithm>
#include <limits>

namespace tarvik {

namespace {

constexpr std::uint16_t intArea = 510;
constexpr std::uint16_t longArea = 511;
constexpr std::uint16_t floatArea = 512;
// Upper limits of elements in one block read; refreshArea splits larger areas.
constexpr int intsPerRequest = 120;
constexpr int wordsPerRequest = 60;

// 1 + the largest index of the program's variables of that kind; 0 without any.
int slotCount(const CompiledProgram& program, VarRef::Kind kind) {
    int count = 0;
    for (const CompiledProgram::Variable& variable : program.variables) {
        if (variable.ref.kind == kind) {
            // Indexes count from 0, so variables at 0 and 3 need 4 slots, including the unused
            // ones between them.
            count = std::max(count, variable.ref.index + 1);
        }
    }
    return count;
}

int intOr0(const std::optional<std::int64_t>& value) {
    return static_cast<int>(value.value_or(0));
}

// Where a variable's value travels: bits travel in their int word.
struct AreaOf {
    std::uint16_t area;
    std::uint8_t kind;
};

// The area and kind pairs must agree with those poll passes to refreshArea, or a write would reach
// another place than the one the value is read from.
AreaOf areaOf(VarRef::Kind kind) {
    switch (kind) {
    case VarRef::Kind::longInt:
        return {longArea, 1};
    case VarRef::Kind::floating:
        return {floatArea, 2};
    case VarRef::Kind::bit:
    case VarRef::Kind::integer:
        break;
    }
    return {intArea, 0};
}

} // namespace

// The counts are taken from m_program, since the parameter has been moved from by then. This
// relies on m_program being declared before them in the class.
WatchSession::WatchSession(QvnProject& project, CompiledProgram program,
                           std::shared_ptr<QbnMaster> master)
    : m_program(std::move(program)), m_master(std::move(master)),
      m_longCount(slotCount(m_program, VarRef::Kind::longInt)),
      m_floatCount(slotCount(m_program, VarRef::Kind::floating)) {
    for (const auto& [wires, kind] :
         {std::pair{project.inputConnections(), 0}, std::pair{project.paramConnections(), 1}}) {
        for (const QvnConnection& wire : wires) {
            // The third part of the key keeps inputs (0) and parameters (1) with the same module
            // and pin number apart; inputValue builds the same key. If two wires end at one pin,
            // the later one stays.
            m_wires[{wire.inModuleID().value_or(0), intOr0(wire.inPinID()), kind}] = {
                wire.outModuleID().value_or(0), intOr0(wire.outPinID())};
        }
    }
}

WatchSession::WatchSession(QvnProject& project, CompiledProgram program,
                           const CommSettings& settings)
    : WatchSession(project, std::move(program), masterFor(settings)) {}

std::shared_ptr<QbnUdpMaster> WatchSession::masterFor(const CommSettings& settings) {
    return std::make_shared<QbnUdpMaster>(settings.host, settings.port, 0, settings.password,
                                          settings.plcAddress, settings.pcAddress,
                                          settingsTimeoutMs);
}

// The && chain stops at the first area that fails, so the later ones are not requested. At least
// one integer word is read even when the program has none, so a good poll means that the board
// answered.
bool WatchSession::poll() {
    const bool complete =
        refreshArea(intArea, 0, std::max(m_program.intWords, 1), intsPerRequest) &&
        (m_longCount == 0 || refreshArea(longArea, 1, m_longCount, wordsPerRequest)) &&
        (m_floatCount == 0 || refreshArea(floatArea, 2, m_floatCount, wordsPerRequest));
    // Locked only after the block reads, so that the status getters do not wait for the board. A
    // failure leaves the read count and the time of the last success as they were.
    const std::lock_guard<std::mutex> guard(m_statusLock);
    if (!complete) {
        m_lastError = "PLC neodpovídá";
        return false;
    }
    m_lastError.reset();
    ++m_reads;
    m_lastSuccess = std::chrono::system_clock::now();
    return true;
}

bool WatchSession::refreshArea(std::uint16_t area, std::uint8_t kind, int elements,
                               int perRequest) {
    // With 250 integers and 120 per request the blocks are 0 to 119, 120 to 239 and 240 to 249.
    // Zero elements send no request and count as success.
    for (int start = 0; start < elements; start += perRequest) {
        const int count = std::min(perRequest, elements - start);
        const std::optional<std::vector<std::uint8_t>> answer = m_master->readMemory(
            area, static_cast<std::uint16_t>(start), static_cast<std::uint16_t>(count), 0, 1, kind);
        if (!answer) {
            return false;
        }
        // Stored block by block, so a later failure leaves new values at the start of the area and
        // older ones after it.
        m_memory.writeArea(area, start, *answer);
    }
    return true;
}

// Looks up the module first and then its output number; an unknown one of either gives nothing.
std::optional<VarRef> WatchSession::variableOf(std::int64_t module, int output) const {
    const auto block = m_program.outputs.find(module);
    if (block == m_program.outputs.end()) {
        return std::nullopt;
    }
    const auto ref = block->second.find(output);
    if (ref == block->second.end()) {
        return std::nullopt;
    }
    return ref->second;
}

std::optional<PinState> WatchSession::outputValue(std::int64_t module, int output) const {
    const std::optional<VarRef> ref = variableOf(module, output);
    if (!ref) {
        return std::nullopt;
    }
    return PinState{m_memory.read(*ref), 0};
}

std::optional<PinState> WatchSession::inputValue(std::int64_t module, int index,
                                                 bool isParam) const {
    // An input has no value of its own: it shows that of the output at the other end of its wire,
    // and nothing when it is not wired.
    const auto wire = m_wires.find({module, index, isParam ? 1 : 0});
    if (wire == m_wires.end()) {
        return std::nullopt;
    }
    return outputValue(wire->second.first, wire->second.second);
}

bool WatchSession::write(std::int64_t module, int pin, const SimValue& value) {
    const std::optional<VarRef> ref = variableOf(module, pin);
    // A block request names its element in 16 bits: a larger index would hit another variable.
    if (!ref || ref->index < 0 || ref->index > std::numeric_limits<std::uint16_t>::max()) {
        return false;
    }
    const auto element = static_cast<std::uint16_t>(ref->index);
    const AreaOf target = areaOf(ref->kind);
    // The value takes its variable's type in a one-element memory, where a bit changes only
    // itself within the word read from the board.
    PlcMemory scratch(PlcMemory::Sizes{1, 1, 1, 0, 0, 0, 0});
    VarRef local = *ref;
    // The scratch memory holds one element, so the copy points at slot 0 while element keeps the
    // index on the board.
    local.index = 0;
    if (ref->kind == VarRef::Kind::bit) {
        const std::optional<std::vector<std::uint8_t>> word =
            m_master->readMemory(intArea, element, 1, 0, 1, 0);
        // Without the current word the neighbouring bits are unknown, so nothing is written.
        if (!word || word->size() < 2) {
            return false;
        }
        scratch.writeArea(intArea, 0, *word);
    }
    scratch.write(local, value);
    // m_memory is left alone, so views show the new value only after a later poll has read it
    // back.
    return m_master->writeMemory(target.area, element, 1, 0, 1, target.kind,
                                 scratch.readArea(target.area, 0, 1));
}

// Returns a copy made under the lock. Each getter locks for itself, so results of two calls may
// belong to different polls.
std::optional<std::string> WatchSession::lastError() const {
    const std::lock_guard<std::mutex> guard(m_statusLock);
    return m_lastError;
}

int WatchSession::reads() const {
    const std::lock_guard<std::mutex> guard(m_statusLock);
    return m_reads;
}

std::optional<WatchSession::TimePoint> WatchSession::lastSuccess() const {
    const std::lock_guard<std::mutex> guard(m_statusLock);
    return m_lastSuccess;
}

} // namespace tarvik
