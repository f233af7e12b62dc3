/*
 * Supplies a do-nothing encoder, so code written against the RecordEncoder interface can run its
 * usual calls and get no output.
 */
#include "compiler/RecordEncoder.h"

namespace tarvik {

namespace {

class SilentFlow final : public FlowEncoder {
public:
    void collectCases(std::span<const FlatModule* const>) override {}
    // Leaves the byte vector untouched, so anything already in it stays.
    void emit(const FlatModule&, CompileContext&, std::vector<std::uint8_t>&) override {}
    void finish(CompileContext&, std::vector<std::uint8_t>&) override {}
};

class SilentRecords final : public RecordEncoder {
public:
    std::optional<std::vector<std::uint16_t>> blockRecord(const FlatModule&,
                                                          CompileContext&) const override {
        return std::nullopt;
    }
    std::unique_ptr<FlowEncoder> flowEncoder() const override {
        return std::make_unique<SilentFlow>();
    }
};

} // namespace

const RecordEncoder& RecordEncoder::none() {
    // Built on the first call, thread-safely, and shared by later ones; it has no fields, so
    // sharing carries no state between callers.
    static const SilentRecords encoder;
    return encoder;
}

} // namespace tarvik
