#include "platform/RichText.h"

namespace tallisk::platform {
namespace {

// Where no fonts can be used: measures nothing and draws nothing, so that callers take their
// "not available" path instead of laying text out with made-up metrics.
class HeadlessRichText final : public RichTextEngine {
public:
    bool Available() const override { return false; }
    TextExtent Measure(const RichCharFormat&, std::int32_t, std::u16string_view) override { return {}; }
    bool DrawMask(CoverageMask&, const RichCharFormat&, std::int32_t, std::u16string_view, std::int32_t,
                  std::int32_t) override {
        return false;
    }
    bool Draw(Bitmap&, const RichCharFormat&, std::int32_t, std::u16string_view, std::int32_t,
              std::int32_t) override {
        return false;
    }
    std::vector<std::uint32_t> GlyphIndexes(const RichCharFormat&, std::int32_t,
                                            std::u16string_view) override {
        return {};
    }
    bool PasteRich(RichDocument&) override { return false; }
    std::u16string ClipboardText() override { return {}; }
};

HeadlessRichText& Fallback() {
    static HeadlessRichText engine;
    return engine;
}

RichTextEngine*& Current() {
    static RichTextEngine* current = &Fallback();
    return current;
}

}  // namespace

RichTextEngine& CurrentRichText() { return *Current(); }

RichTextEngine* SetRichText(RichTextEngine* engine) {
    RichTextEngine* previous = Current();
    Current() = engine ? engine : &Fallback();
    return previous;
}

}  // namespace tallisk::platform
