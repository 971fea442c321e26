// Prints where each control of the window's layout table lies in the client area, in twips, for
// the end-to-end tests to aim at: one line "NAME INDEX LEFT TOP WIDTH HEIGHT" per control, after
// a first line "client WIDTH HEIGHT".

#include "form_layout.h"

#include <cstdio>
#include <string_view>

namespace {

// The control's top-left corner in the client area: its own offset plus its containers'.
void absoluteOrigin(const form_layout::Control& control, int& left, int& top) {
    left = control.left;
    top = control.top;
    for (std::string_view container = control.container; !container.empty();) {
        for (const auto& candidate : form_layout::kControls) {
            if (candidate.name == container) {
                left += candidate.left;
                top += candidate.top;
                container = candidate.container;
                break;
            }
        }
    }
}

} // namespace

int main() {
    std::printf("client %d %d\n", form_layout::kClientWidth, form_layout::kClientHeight);
    for (const auto& control : form_layout::kControls) {
        int left = 0;
        int top = 0;
        absoluteOrigin(control, left, top);
        std::printf("%.*s %d %d %d %d %d\n", static_cast<int>(control.name.size()),
                    control.name.data(), control.index, left, top, control.width, control.height);
    }
}
