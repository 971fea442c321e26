#pragma once

class QMessageBox;

// The shape of the window's message boxes, which the toolkit otherwise sizes by its own rules.
namespace message_box {

// A short text makes a box narrower than its title bar needs; the window manager would then cut
// the program's title. Room for the title in bold and for a few title-bar buttons.
void reserveTitleRoom(QMessageBox& box);

// A long text is wrapped at a width that the toolkit bounds by half of the screen, which on a
// small screen makes the box taller than the screen, its OK button below the edge. Such a box is
// widened, up to the screen's available width, just enough for the whole box, with a title bar
// and borders, to fit the screen's available height; a text too long even for that scrolls,
// in a box as wide as the screen allows, wrapped to it, only a word wider than the box (a long
// folder name) scrolling sideways. A text that fits, however narrowly the toolkit wraps it, keeps
// its box. Whatever is copied from the box holds the text without the marks that isolate its
// paths as left-to-right text.
void fitToScreen(QMessageBox& box);

} // namespace message_box
