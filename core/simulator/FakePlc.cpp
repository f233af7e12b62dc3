#include "simulator/FakePlc.h"

#include "catalog/BlockCatalog.h"
#include "catalog/PlcProfiles.h"
#include "comm/QbnRequests.h"
#include "comm/QbnUdpSlave.h"
#include "compiler/ImageDecoder.h"

#include <chrono>
#include <pthread.h>

namespace tarvik {

namespace {

using Area = PlcMemory::Area;

/// The pause of the run loop between two steps.
constexpr std::chrono::milliseconds stepPause{7};
/// The board's program area, as a new board memory has it.
constexpr std::size_t programBytes = PlcMemory::Sizes{}.program;
/// What a status request is answered with: a plain acknowledgement.
constexpr std::uint8_t identifyReply = 0x00;

/// The memory area of a request: plain requests name a type byte (1 long, 2 float, else int),
/// block requests the area code.
int areaOf(std::uint16_t area) {
    if (area >= static_cast<std::uint16_t>(Area::romInts)) {
        return area;
    }
    return static_cast<int>(area == 1 ? Area::longs : area == 2 ? Area::floats : Area::ints);
}

/// Bytes one element of an area takes in an answer (unknown areas read as 16-bit zeros).
std::size_t elementBytes(int area) {
    switch (static_cast<Area>(area)) {
    case Area::romLongs:
    case Area::romFloats:
    case Area::longs:
    case Area::floats:
        return 4;
    default:
        return 2;
    }
}

bool knownArea(int area) {
    switch (static_cast<Area>(area)) {
    case Area::romInts:
    case Area::romLongs:
    case Area::romFloats:
    case Area::ints:
    case Area::longs:
    case Area::floats:
    case Area::program:
        return true;
    }
    return false;
}

/// A read whose answer, the 0x81 mark and the elements, would not fit in one frame.
bool readsTooMuch(const QbNet::Frame& request) {
    if (request.kind != QbNet::Frame::Kind::Long || request.fc != QbnRequests::readCode ||
        request.data.empty() || request.data[0] != QbnRequests::readMark) {
        return false;
    }
    const std::optional<QbnRequests::Block> block = QbnRequests::parseBlock(request.data);
    return block && 1 + std::uint64_t{block->elementCount()} * elementBytes(areaOf(block->area)) >
                        QbNet::maxData;
}

/// Elements of one program line: a block write into the program area counts its blocks in lines
/// whatever width the request names, as the real board does.
constexpr std::uint16_t programLine = 8;

/// The request with the width of a block write into the program area replaced by one line.
QbNet::Frame withProgramLines(QbNet::Frame request) {
    if (request.kind != QbNet::Frame::Kind::Long || request.fc != QbnRequests::writeCode ||
        request.data.empty() || request.data[0] != QbnRequests::writeMark) {
        return request;
    }
    const std::optional<QbnRequests::Block> block = QbnRequests::parseBlock(request.data);
    if (block && block->area == static_cast<std::uint16_t>(Area::program)) {
        request.data[10] = programLine;
        request.data[11] = 0;
    }
    return request;
}

} // namespace

FakePlc::FakePlc(std::uint16_t port, std::uint32_t password, std::uint8_t address,
                 const std::string& profile, const std::string& bindHost,
                 const PlcProfiles* profiles)
    : m_memory(std::make_shared<PlcMemory>()), m_address(address),
      m_responder(address, m_slaveSide) {
    const PlcProfiles& table = profiles != nullptr ? *profiles : PlcProfiles::shared();
    for (const Simulator::Thread& thread : Simulator::Thread::forProfile(profile, table)) {
        m_threadIntervals.push_back(thread.interval);
    }
    // Throws before any thread of the board has started.
    m_slave = std::make_unique<QbnUdpSlave>(
        port, password, [this](const QbNet::Frame& request) { return handle(request); }, bindHost);
    m_port = m_slave->port();
    m_thread = std::thread([this] { runLoop(); });
}

FakePlc::~FakePlc() {
    stop();
    // The slave's receive thread calls handle(): it ends before the rest of the board goes.
    m_slave.reset();
    if (m_thread.joinable()) {
        m_thread.detach();
    }
}

void FakePlc::stop() {
    m_alive = false;
    if (m_slave) {
        m_slave->stop();
    }
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id()) {
        m_thread.join();
    }
}

std::optional<QbNet::Frame> FakePlc::handle(const QbNet::Frame& request) {
    if (!m_alive || readsTooMuch(request)) {
        return std::nullopt;
    }
    return m_responder.answer(withProgramLines(request));
}

void FakePlc::setBit(int word, int bit, bool value) {
    m_memory->write(VarRef::bitOf(word, bit), SimValue(value));
    changed();
}

FakePlc::State FakePlc::state() const {
    const std::lock_guard guard(m_lock);
    return m_state;
}

std::optional<std::string> FakePlc::lastError() const {
    const std::lock_guard guard(m_lock);
    return m_lastError;
}

void FakePlc::setOnChange(Change onChange) {
    const std::lock_guard guard(m_callbackLock);
    m_onChange = std::move(onChange);
}

void FakePlc::setProbe(Probe probe) {
    const std::lock_guard guard(m_callbackLock);
    m_probe = std::move(probe);
}

void FakePlc::changed() {
    Change onChange;
    {
        const std::lock_guard guard(m_callbackLock);
        onChange = m_onChange;
    }
    if (onChange) {
        onChange();
    }
}

void FakePlc::startProgram() {
    // Decoding takes a while and needs only the memory, so an earlier program keeps stepping.
    const std::vector<std::uint8_t> image =
        m_memory->readArea(static_cast<int>(Area::program), 0, static_cast<int>(programBytes / 2));
    ImageDecoder::Result decoded = ImageDecoder::decode(image, *m_memory, BlockCatalog::shared());

    std::vector<Simulator::Thread> threads;
    for (std::size_t n = 1; n <= m_threadIntervals.size(); ++n) {
        threads.emplace_back(static_cast<int>(n), "T" + std::to_string(n),
                             m_threadIntervals[n - 1]);
    }
    auto vm = std::make_unique<Simulator>(std::move(decoded.modules), std::move(threads), m_memory,
                                          "Braxo-P", 7.0);
    vm->setProbe([this](Simulator& sim, double now) {
        Probe probe;
        {
            const std::lock_guard guard(m_callbackLock);
            probe = m_probe;
        }
        if (probe) {
            probe(sim, now);
        }
    });
    {
        const std::lock_guard guard(m_lock);
        // The program it replaces goes when this block ends, outside the lock.
        std::swap(m_vm, vm);
        m_lastError = decoded.errors.empty() ? std::nullopt
                                             : std::optional<std::string>(decoded.errors.front());
        m_state = State::running;
    }
    changed();
}

void FakePlc::stopProgram() {
    std::unique_ptr<Simulator> stopped;
    {
        const std::lock_guard guard(m_lock);
        m_state = State::stopped;
        std::swap(m_vm, stopped);
    }
    changed();
}

void FakePlc::runLoop() {
    pthread_setname_np(pthread_self(), "FakePlc");
    // A monotonic clock: setting the computer's clock must not stall or rush the threads.
    const auto start = std::chrono::steady_clock::now();
    while (m_alive) {
        bool stepped = false;
        {
            const std::lock_guard guard(m_lock);
            if (m_state == State::running && m_vm) {
                const std::chrono::duration<double, std::milli> since =
                    std::chrono::steady_clock::now() - start;
                m_vm->step(since.count());
                stepped = true;
            }
        }
        if (stepped) {
            changed();
        }
        std::this_thread::sleep_for(stepPause);
    }
}

std::uint8_t FakePlc::Slave::boardState() {
    return identifyReply;
}

bool FakePlc::Slave::isRunning() {
    return m_board.state() == State::running;
}

void FakePlc::Slave::start() {
    m_board.startProgram();
}

void FakePlc::Slave::stop() {
    m_board.stopProgram();
}

std::optional<std::vector<std::uint8_t>>
FakePlc::Slave::read(std::uint16_t area, std::uint32_t first, std::uint32_t count, std::uint8_t) {
    // handle() has dropped larger reads already; this bounds what any caller can make us build.
    if (count > QbNet::maxData || first > std::uint32_t{INT32_MAX}) {
        return std::nullopt;
    }
    return m_board.m_memory->readArea(areaOf(area), static_cast<int>(first),
                                      static_cast<int>(count));
}

bool FakePlc::Slave::write(std::uint16_t area, std::uint32_t first, std::uint8_t,
                           std::span<const std::uint8_t> bytes) {
    const int code = areaOf(area);
    if (!knownArea(code) || first > std::uint32_t{INT32_MAX}) {
        return false;
    }
    m_board.m_memory->writeArea(code, static_cast<int>(first), bytes);
    // A program arrives in several writes, the first at its start; only that one is an upload.
    if (code == static_cast<int>(Area::program) && first == 0) {
        ++m_board.m_uploads;
    }
    m_board.changed();
    return true;
}

} // namespace tarvik
