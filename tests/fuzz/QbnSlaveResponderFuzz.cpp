// Feeds decoded request frames to the slave-side responder: whatever a master on the network
// sends, the answer stays a frame that fits on the wire and the board is only asked for the
// ranges the request names.

#include "comm/QbNetFrame.h"
#include "comm/QbnSlaveMemory.h"
#include "comm/QbnSlaveResponder.h"

#include <cstdlib>
#include <span>

namespace {

class Board : public tarvik::QbnSlaveMemory {
public:
    std::uint8_t boardState() override { return 0; }
    bool isRunning() override { return m_running; }
    void start() override { m_running = true; }
    void stop() override { m_running = false; }
    std::optional<std::vector<std::uint8_t>> read(std::uint16_t, std::uint32_t, std::uint32_t count,
                                                  std::uint8_t kind) override {
        if (kind > 2) {
            std::abort();
        }
        return std::vector<std::uint8_t>(std::size_t{count} * (kind == 0 ? 2 : 4), 0x5A);
    }
    bool write(std::uint16_t, std::uint32_t, std::uint8_t kind,
               std::span<const std::uint8_t>) override {
        return kind <= 2;
    }

private:
    bool m_running = true;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto request = tarvik::QbNet::decode(std::span<const std::uint8_t>(data, size));
    if (!request) {
        return 0;
    }
    Board board;
    tarvik::QbnSlaveResponder responder(request->da, board);
    if (const auto reply = responder.answer(*request)) {
        if (reply->data.size() > tarvik::QbNet::maxData || reply->da != request->sa) {
            std::abort();
        }
        (void)tarvik::QbNet::encode(*reply);
    }
    return 0;
}
