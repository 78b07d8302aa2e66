// The look the framework's dialogs share: the product's about picture as the window icon and the
// framework's background picture under everything else.
#pragma once

class QLabel;
class QWidget;

namespace VelmDialogLook {

// Icon from "Resources/about.png" beside the executable, else "Resources/pics_oem/about.png";
// background from "Resources/libVelmFramework/background.png". A missing picture leaves its place
// empty.
void apply(QWidget* dialog, QLabel* back);

}  // namespace VelmDialogLook
