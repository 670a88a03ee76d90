// The two stored skins, as Qt style sheets held in resources named after them.
#pragma once

class QWidget;
class QString;

namespace platform {

enum class Skin {
  Vista,      // "vista.skn": frames and most skinned controls
  WinXPBlue,  // "WinXPBlue.skn": the second skin
};

// The style sheet text of a stored skin.
QString SkinStyleSheet(Skin skin);
// Gives widget (and its children that name no other skin) the look of skin.
void ApplySkin(QWidget* widget, Skin skin);

}  // namespace platform
