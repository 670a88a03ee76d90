// The main window's component tree and the wiring of its handlers.
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QToolTip>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <utility>

#include "app/HandlerGuard.h"
#include "app/ImageButton.h"
#include "app/ListFiller.h"
#include "app/Pictures.h"
#include "app/RollUpPanel.h"
#include "app/StationRows.h"
#include "app/Unit1.h"
#include "awc_build_config.h"
#include "platform/browser/TWebBrowser.h"
#include "platform/mediaplayer/TWindowsMediaPlayer.h"

namespace {

// The window has no outer layout: BuildLayout places the tab control and the bottom bar by hand.
// The two heights must therefore add up to the client height, 402 + 109 = 511, or the two would
// overlap or leave a gap.
constexpr int kClientWidth = 608;
constexpr int kClientHeight = 511;
constexpr int kPageControlHeight = 402;
constexpr int kBottomBarHeight = 109;
constexpr int kTreePanelWidth = 180;
// This height is used twice: as the list panel's first size in the splitter and as the height it
// returns to when it is rolled down.
constexpr int kRollUpPanelHeight = 159;
// FitStatusList and the status list's style sheet hold the same 15 (30 for two rows) as plain
// numbers, so all of them have to change together.
constexpr int kStatusRowHeight = 15;
constexpr char kQuickTimeDownloadUrl[] = "https://www.apple.com/quicktime/download/";
// Behind a link that has the focus: the skins' light focus blue, which keeps the text where it is
// where a frame would push it aside.
constexpr char kLinkFocusBackground[] = "#cde8ff";

// The size is in pixels, not points, so that text does not grow with the screen's font resolution
// and outgrow the fixed pixel geometry below.
QFont ControlFont() {
  QFont font(QStringLiteral("Arial"));
  font.setPixelSize(12);
  return font;
}

// The object name matters beyond debugging: a style sheet rule such as QFrame#spSkinPanel7 finds
// its panel by it, as BuildPlayerPageBody relies on.
QFrame* NewPanel(QWidget* parent, const char* name, QFrame::Shape shape = QFrame::NoFrame) {
  auto* panel = new QFrame(parent);
  panel->setObjectName(QLatin1String(name));
  panel->setFrameShape(shape);
  return panel;
}

// A tree of genres: read-only, whole rows, the selection kept visible without focus.
QTreeWidget* NewCatalogTree(QWidget* parent, const char* name) {
  auto* tree = new QTreeWidget(parent);
  tree->setObjectName(QLatin1String(name));
  tree->setHeaderHidden(true);
  tree->setIndentation(19);
  tree->setFont(ControlFont());
  tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tree->setSelectionBehavior(QAbstractItemView::SelectRows);
  tree->setFrameShape(QFrame::NoFrame);
  return tree;
}

// Cells whose text is longer than their room end with an ellipsis (the views' default); the whole
// text is their tooltip.
class FullTextTipDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  // Decides between three outcomes. An item with a tooltip of its own, and any event that is not a
  // tooltip request, goes to the base class; a text that fits shows nothing; a text that is cut
  // off is shown whole.
  bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                 const QModelIndex& index) override {
    if (event->type() != QEvent::ToolTip || index.data(Qt::ToolTipRole).isValid()) {
      return QStyledItemDelegate::helpEvent(event, view, option, index);
    }
    QStyleOptionViewItem cell = option;
    // The option passed in does not hold the cell's text yet; this call fills in text and font
    // from the model. It is virtual, so for status cells it also applies the bold weight of the
    // value column, and the width below is measured in the font that is really drawn.
    initStyleOption(&cell, index);
    const QStyle* style = view->style();
    // The style draws the text inside its focus frame's margin on either side.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
    // The margin is taken off both sides. With a text rectangle 100 wide and a style margin of 2,
    // margin is 3 and room is 94, so a text 95 wide counts as cut off although it is narrower than
    // the rectangle.
    const int room = style->subElementRect(QStyle::SE_ItemViewItemText, &cell, view).width() - 2 * margin;
    if (QFontMetrics(cell.font).horizontalAdvance(cell.text) <= room) {
      // A tip still open from a neighbouring cell has to go when the pointer moves on to a cell
      // whose text fits.
      QToolTip::hideText();
      event->ignore();
      return false;
    }
    // The rectangle is in the viewport's coordinates and bounds the tip: it closes once the
    // pointer leaves this cell.
    QToolTip::showText(event->globalPos(), cell.text, view->viewport(), option.rect);
    return true;
  }
};

// Cells of the catalog lists, drawn with light grid lines along their right and bottom edges.
class GridLineDelegate : public FullTextTipDelegate {
 public:
  using FullTextTipDelegate::FullTextTipDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    FullTextTipDelegate::paint(painter, option, index);
    // The view uses one painter for many cells, so the pen set here must not leak into the next
    // one. The lines come after the base class has painted, or the cell's background would cover
    // them.
    painter->save();
    painter->setPen(QColor(222, 228, 236));
    painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
    painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
    painter->restore();
  }
};

// A report-style list with column captions and grid lines; its columns are made by ListView1Init.
QTreeWidget* NewCatalogList(QWidget* parent, const char* name) {
  auto* list = new QTreeWidget(parent);
  list->setObjectName(QLatin1String(name));
  list->setRootIsDecorated(false);
  list->setUniformRowHeights(true);
  list->setAllColumnsShowFocus(true);
  list->setAlternatingRowColors(true);
  list->setFont(ControlFont());
  list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  list->setSelectionBehavior(QAbstractItemView::SelectRows);
  // The list starts without columns, so it has to be given some before rows can show text.
  list->setColumnCount(0);
  list->header()->setSectionsClickable(false);
  list->header()->setStretchLastSection(true);
  list->setFrameShape(QFrame::NoFrame);
  // A view does not take ownership of its delegate; the list is passed as the parent so that the
  // delegate is deleted with it.
  list->setItemDelegate(new GridLineDelegate(list));
  return list;
}

// Constructing the layout with owner installs it there at once. A widget can have only one layout,
// so owner must not have one yet. Margins and spacing are zeroed because the style's defaults
// would put gaps between the panels.
QHBoxLayout* RowLayout(QWidget* owner) {
  auto* layout = new QHBoxLayout(owner);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  return layout;
}

QVBoxLayout* ColumnLayout(QWidget* owner) {
  auto* layout = new QVBoxLayout(owner);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  return layout;
}

// The order of the two addWidget calls fixes the indexes used below: 0 is the list, 1 is the
// player. Both widgets become children of the splitter, whatever parent they were created with.
QSplitter* NewListAndPlayerSplitter(QWidget* parent, TRollUpPanel* list, QWidget* player) {
  auto* splitter = new QSplitter(Qt::Vertical, parent);
  splitter->setHandleWidth(2);
  splitter->setChildrenCollapsible(false);
  splitter->addWidget(list);
  splitter->addWidget(player);
  // Only the player stretches, so when the page gets more or less room the list tends to keep its
  // height and the player takes the difference.
  splitter->setStretchFactor(1, 1);
  // The two sizes need not match the real height: the splitter shares out the surplus or the
  // shortfall by their relative weight.
  splitter->setSizes({kRollUpPanelHeight, kPageControlHeight});
  // Rolling the list up hands its room to the player; rolling it down takes its height back.
  QObject::connect(list, &TRollUpPanel::RollStateChanged, splitter, [splitter, list](bool rolled_up) {
    // The sum leaves out the handle and stays the same through a roll. With a total of 380 and a
    // minimum list height of 20, rolling up gives 20 and 360, and rolling down gives 159 and 221.
    // Rolling down goes to the constant, not to a height the user had dragged.
    const int total = splitter->sizes().value(0) + splitter->sizes().value(1);
    const int list_height = rolled_up ? list->minimumHeight() : kRollUpPanelHeight;
    splitter->setSizes({list_height, total - list_height});
  });
  return splitter;
}

// A window field and the object name it is given, which is the field's own name.
template <typename Widget>
struct NamedField {
  // A reference to the window's own pointer: assigning to it fills the TForm1 member, which is how
  // the shared builder can serve two pages with different fields.
  Widget*& field;
  const char* name;
};

// The widgets of the body that the TV and trailer pages share, by the window fields they fill.
template <typename Player>
struct PlayerPageBody {
  // Both pages fill this struct by position. Three of the members have the same type,
  // NamedField<QFrame>, so swapping two of those entries would still compile and put the wrong
  // panel into a window field.
  NamedField<QFrame> tree_panel;
  NamedField<QTreeWidget> tree;
  NamedField<QFrame> side_panel;
  NamedField<TRollUpPanel> list_panel;
  NamedField<QTreeWidget> list;
  NamedField<QFrame> player_panel;
  NamedField<Player> player;
  QSplitter*& splitter;
};

// Fills host with the genre tree in a fixed-width panel on the left and, beside it, the catalog
// list in a roll-up panel above the player's black panel.
template <typename Player>
void BuildPlayerPageBody(QWidget* host, const QString& list_caption, const PlayerPageBody<Player>& body) {
  // The chained assignment fills the window's field and keeps a short local name for the same
  // widget. It works although body is const, because the constness covers the reference member and
  // not the pointer it refers to.
  QFrame* tree_panel = body.tree_panel.field = NewPanel(host, body.tree_panel.name);
  tree_panel->setFixedWidth(kTreePanelWidth);
  body.tree.field = NewCatalogTree(tree_panel, body.tree.name);
  RowLayout(tree_panel)->addWidget(body.tree.field);

  QFrame* side_panel = body.side_panel.field = NewPanel(host, body.side_panel.name);
  TRollUpPanel* list_panel = body.list_panel.field = new TRollUpPanel(list_caption, side_panel);
  list_panel->setObjectName(QLatin1String(body.list_panel.name));
  // The list and its layout go on the roll-up panel's Content() widget, not on the panel itself.
  body.list.field = NewCatalogList(list_panel->Content(), body.list.name);
  RowLayout(list_panel->Content())->addWidget(body.list.field);
  QFrame* player_panel = body.player_panel.field = NewPanel(side_panel, body.player_panel.name);
  // The rule names the panel by its object name so that black applies to this panel alone; a bare
  // background property would also reach the widgets inside it.
  player_panel->setStyleSheet(
      QStringLiteral("QFrame#%1 { background: black; }").arg(QLatin1String(body.player_panel.name)));
  // Player is any widget class that can be constructed from a parent alone; here it is the media
  // player on the TV page and the browser on the trailers page.
  Player* player = body.player.field = new Player(player_panel);
  player->setObjectName(QLatin1String(body.player.name));
  RowLayout(player_panel)->addWidget(player);
  body.splitter = NewListAndPlayerSplitter(side_panel, list_panel, player_panel);
  ColumnLayout(side_panel)->addWidget(body.splitter);

  QHBoxLayout* layout = RowLayout(host);
  layout->addWidget(tree_panel);
  // The tree panel has a fixed width, so all remaining width goes to the list and player side.
  layout->addWidget(side_panel, 1);
}

// Status cells: the form chooses each cell's colours before it is drawn; rows are 15 high.
class StatusCellDelegate : public FullTextTipDelegate {
 public:
  // The base constructor takes the status list as its parent, so the form's ControlListView1 must
  // already be assigned when this is created. The form is only borrowed; the list that owns the
  // delegate belongs to it.
  StatusCellDelegate(TForm1* form) : FullTextTipDelegate(form->ControlListView1), form_(form) {}

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    return {FullTextTipDelegate::sizeHint(option, index).width(), kStatusRowHeight};
  }

 protected:
  // The base class goes first because it fills the option from the model; the form's background
  // and bold then override that. Both painting and the tooltip's width check come through here, so
  // they agree on the font.
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    FullTextTipDelegate::initStyleOption(option, index);
    form_->ControlListView1CustomDrawSubItem(index.column(), *option);
  }

 private:
  TForm1* form_;
};

// The transport panel draws its light-grey rounded shape behind its controls.
class TransportPanel : public QFrame {
 public:
  using QFrame::QFrame;

 protected:
  void paintEvent(QPaintEvent* event) override {
    QFrame::paintEvent(event);
    // The painter is opened only after the base class has finished, since a widget can have just
    // one active painter. Child widgets paint after their parent, so the labels and buttons land
    // on top of this shape.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QColor(172, 172, 172));
    painter.setBrush(QColor(240, 240, 240));
    // The half-pixel inset puts the one-pixel outline on pixel centres and keeps it inside the
    // widget. For the 410 by 54 panel the outline runs from 0.5 to 409.5 across and from 0.5 to
    // 53.5 down.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 9, 9);
  }
};

QLabel* NewTransportLabel(QWidget* parent, const char* name, const QString& caption) {
  auto* label = new QLabel(caption, parent);
  label->setObjectName(QLatin1String(name));
  QFont font = ControlFont();
  font.setBold(true);
  label->setFont(font);
  label->setStyleSheet(QStringLiteral("color: #3b4a5c;"));
  return label;
}

}  // namespace

// Runs first in the constructor: the component pointers in the header have no initial value, and
// ConnectHandlers uses the widgets made here. The tray icon is the exception, made later by
// SetUpTray.
void TForm1::BuildLayout() {
  InstallWindowAccessibles();
  setObjectName(QStringLiteral("Form1"));
  setWindowIcon(AppIcon());
  setFixedSize(kClientWidth, kClientHeight);
  // This replaces the whole set of flags, so every button wanted in the title bar is listed;
  // maximize is absent, in keeping with the fixed size.
  setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
  QFont window_font(QStringLiteral("MS Sans Serif"));
  window_font.setPixelSize(11);
  // Widgets below that set no font of their own, such as the tabs and the feedback button, inherit
  // this one.
  setFont(window_font);

  spSkinPageControl1 = new QTabWidget(this);
  spSkinPageControl1->setObjectName(QStringLiteral("spSkinPageControl1"));
  spSkinPageControl1->setGeometry(0, 0, kClientWidth, kPageControlHeight);
  spSkinPageControl1->setDocumentMode(false);
  spSkinPageControl1->tabBar()->setExpanding(false);
  spSkinPageControl1->tabBar()->setUsesScrollButtons(false);
  Listen = BuildRadioPage();
  spSkinTabSheet2 = BuildTVPage();
  spSkinTabSheet1 = BuildTrailersPage();
  // The order of the tabs is relied on elsewhere: FormActivate reads the captions of tabs 0, 1 and
  // 2 as Radio, TV and trailers, and Ctrl+1 to Ctrl+3 use the same indexes. IsActiveTab compares
  // captions, so the three must also differ.
  spSkinPageControl1->addTab(Listen, QStringLiteral("Radio"));
  spSkinPageControl1->addTab(spSkinTabSheet2, QStringLiteral("TV"));
  spSkinPageControl1->addTab(spSkinTabSheet1, QStringLiteral("Movie Trailers"));
  // No handler is connected yet, so this does not load the TV tab. FormActivate later selects the
  // Radio tab with signals blocked and calls the change handler once itself.
  spSkinPageControl1->setCurrentIndex(1);

  spSkinPanel9 = BuildBottomBar();
  spSkinPanel9->setGeometry(0, kPageControlHeight, kClientWidth, kBottomBarHeight);
}

QWidget* TForm1::BuildRadioPage() {
  // The page is created without a parent; addTab in BuildLayout hands it to the tab control, which
  // then owns it.
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("Listen"));
  spSkinPanel2 = NewPanel(page, "spSkinPanel2");
  spSkinPanel2->setFixedWidth(kTreePanelWidth);
  TreeView1 = NewCatalogTree(spSkinPanel2, "TreeView1");
  RowLayout(spSkinPanel2)->addWidget(TreeView1);
  spSkinPanel1 = NewPanel(page, "spSkinPanel1", QFrame::StyledPanel);
  SearchEdit = new QLineEdit(spSkinPanel1);
  SearchEdit->setObjectName(QStringLiteral("SearchEdit"));
  SearchEdit->setAccessibleName(QStringLiteral("Search stations"));
  SearchEdit->setPlaceholderText(QStringLiteral("Station name, or #tag"));
  SearchEdit->setFont(ControlFont());
  // A hidden widget takes no room in the layout, so the list fills the whole panel until the field
  // is shown.
  SearchEdit->hide();
  ListView1 = NewCatalogList(spSkinPanel1, "ListView1");
  QVBoxLayout* list_layout = ColumnLayout(spSkinPanel1);
  list_layout->addWidget(SearchEdit);
  list_layout->addWidget(ListView1);
  QHBoxLayout* layout = RowLayout(page);
  layout->addWidget(spSkinPanel2);
  layout->addWidget(spSkinPanel1, 1);
  return page;
}

QWidget* TForm1::BuildTVPage() {
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("spSkinTabSheet2"));
  // The player type has to be spelled out because it cannot be deduced from a braced list.
  BuildPlayerPageBody<TWindowsMediaPlayer>(page, QStringLiteral("Channels"),
                                           {{spSkinPanel4, "spSkinPanel4"},
                                            {TVsTreeView, "TVsTreeView"},
                                            {spSkinPanel5, "spSkinPanel5"},
                                            {spSkinExPanel1, "spSkinExPanel1"},
                                            {TVsSkinListView, "TVsSkinListView"},
                                            {spSkinPanel7, "spSkinPanel7"},
                                            {WindowsMediaPlayer1, "WindowsMediaPlayer1"},
                                            Splitter1});
  // Its genres never have children, so no room is kept for expanders.
  TVsTreeView->setRootIsDecorated(false);
  return page;
}

QWidget* TForm1::BuildTrailersPage() {
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("spSkinTabSheet1"));
  spSkinPanel3 = NewPanel(page, "spSkinPanel3");
  spSkinPanel3->setFixedHeight(20);
  // A style sheet can select widgets by this property. Qt does not re-evaluate a sheet when such a
  // property changes later, so it is set while building, before LinkSkins applies the skins.
  spSkinPanel3->setProperty("skinRole", QStringLiteral("notice"));
  spSkinStdLabel1 = new QLabel(
      QStringLiteral("Broken Movie icons? Apple QuickTime is required to view MovieTrailers"), spSkinPanel3);
  spSkinStdLabel1->setObjectName(QStringLiteral("spSkinStdLabel1"));
  spSkinStdLabel1->setStyleSheet(
      QStringLiteral("QLabel { font-family: 'MS Sans Serif'; font-size: 10px; color: #5a4a14; }"));
  spSkinStdLabel1->move(82, 3);
  spSkinLinkLabel1 = new QLabel(spSkinPanel3);
  spSkinLinkLabel1->setObjectName(QStringLiteral("spSkinLinkLabel1"));
  spSkinLinkLabel1->setText(
      QStringLiteral("<a href=\"%1\" style=\"color:#1a5fb4; text-decoration: underline;\">Download Here!</a>")
          .arg(QLatin1String(kQuickTimeDownloadUrl)));
  spSkinLinkLabel1->setStyleSheet(
      QStringLiteral("QLabel { font-weight: bold; } QLabel:focus { background: %1; }")
          .arg(QLatin1String(kLinkFocusBackground)));
  spSkinLinkLabel1->setCursor(Qt::PointingHandCursor);
  // The label opens its address by itself, so ConnectHandlers has nothing to wire for it, unlike
  // the site label in the bottom bar.
  spSkinLinkLabel1->setOpenExternalLinks(true);
  spSkinLinkLabel1->move(425, 2);

  // The shared builder installs a row layout on its host, and the page already needs a column
  // layout for the notice above it. The extra widget gives each layout its own owner.
  auto* body = new QWidget(page);
  BuildPlayerPageBody<TWebBrowser>(body, QStringLiteral("Trailers"),
                                   {{spSkinPanel8, "spSkinPanel8"},
                                    {MovieTrailersTreeView, "MovieTrailersTreeView"},
                                    {spSkinPanel11, "spSkinPanel11"},
                                    {spSkinExPanel2, "spSkinExPanel2"},
                                    {MovieTrailersListView, "MovieTrailersListView"},
                                    {spSkinPanel10, "spSkinPanel10"},
                                    {MovieTrailersWebBrowser1, "MovieTrailersWebBrowser1"},
                                    Splitter2});
  QVBoxLayout* layout = ColumnLayout(page);
  layout->addWidget(spSkinPanel3);
  layout->addWidget(body, 1);
  return page;
}

QFrame* TForm1::BuildBottomBar() {
  QFrame* bar = NewPanel(this, "spSkinPanel9");
  bar->setProperty("skinRole", QStringLiteral("bar"));

  spSkinPanel13 = NewPanel(bar, "spSkinPanel13");
  spSkinPanel13->setGeometry(0, 0, 182, kBottomBarHeight);
  spSkinButton1 = new QPushButton(FeedbackPicture(), QStringLiteral("Leave Your Feedback"), spSkinPanel13);
  spSkinButton1->setObjectName(QStringLiteral("spSkinButton1"));
  spSkinButton1->setIconSize(QSize(16, 16));
  spSkinButton1->setCursor(Qt::PointingHandCursor);
  spSkinButton1->setGeometry(8, 24, 166, 30);
  // This is plain text and not an HTML link, so the label emits no link signals: eventFilter turns
  // a mouse release on it into TunehavenLabelClick, and KeyPressed does so for Enter and Space.
  TunehavenLabel = new QLabel(QString::fromLatin1(awc::build::kSiteUrl), spSkinPanel13);
  TunehavenLabel->setObjectName(QStringLiteral("TunehavenLabel"));
  TunehavenLabel->setStyleSheet(
      QStringLiteral("QLabel { font-family: 'MS Sans Serif'; font-size: 9px; text-decoration: underline;"
                     " color: palette(highlight); background: transparent; }"
                     " QLabel:focus { background: %1; }")
          .arg(QLatin1String(kLinkFocusBackground)));
  TunehavenLabel->setCursor(Qt::PointingHandCursor);
  TunehavenLabel->setToolTip(QStringLiteral("visit official site."));
  TunehavenLabel->setAlignment(Qt::AlignHCenter);
  TunehavenLabel->setGeometry(4, 66, 174, 14);

  spSkinPanel14 = NewPanel(bar, "spSkinPanel14");
  // The left part is 182 wide and this one takes the rest, 608 - 182 = 426. Its two children keep
  // 8 free on either side, which makes them 410 wide.
  spSkinPanel14->setGeometry(182, 0, kClientWidth - 182, kBottomBarHeight);
  ControlListView1 = new QTreeWidget(spSkinPanel14);
  ControlListView1->setObjectName(QStringLiteral("ControlListView1"));
  ControlListView1->setHeaderHidden(true);
  ControlListView1->setRootIsDecorated(false);
  ControlListView1->setUniformRowHeights(true);
  ControlListView1->setSelectionMode(QAbstractItemView::NoSelection);
  ControlListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // The list only displays status, so it takes neither focus nor selection, and Tab passes it by.
  ControlListView1->setFocusPolicy(Qt::NoFocus);
  ControlListView1->setFrameShape(QFrame::NoFrame);
  ControlListView1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // FitStatusList cuts the list to one row on some tabs while it may hold two; without this a
  // scroll bar would then appear in a strip 15 high.
  ControlListView1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  ControlListView1->setFont(ControlFont());
  ControlListView1->setStyleSheet(
      QStringLiteral("QTreeWidget#ControlListView1 { background: rgb(244, 244, 244); border: none;"
                     " color: #1e2a3a; }"
                     "QTreeWidget#ControlListView1::item { border: none; padding: 0; height: 15px; }"));
  ControlListView1->setItemDelegate(new StatusCellDelegate(this));
  ControlListView1->setColumnCount(0);
  ControlListView1->setGeometry(8, 8, kClientWidth - 182 - 16, 30);

  spSkinPanel12 = new TransportPanel(spSkinPanel14);
  spSkinPanel12->setObjectName(QStringLiteral("spSkinPanel12"));
  spSkinPanel12->setGeometry(8, 46, kClientWidth - 182 - 16, 54);
  Label7 = NewTransportLabel(spSkinPanel12, "Label7", QStringLiteral("Play :"));
  Label7->setGeometry(12, 12, 38, 30);
  PlayButton = new TImageButton(TImageButton::Glyph::Play, spSkinPanel12);
  PlayButton->setObjectName(QStringLiteral("PlayButton"));
  PlayButton->move(50, 12);
  Label8 = NewTransportLabel(spSkinPanel12, "Label8", QStringLiteral("Stop :"));
  Label8->setGeometry(134, 12, 38, 30);
  StopButton = new TImageButton(TImageButton::Glyph::Stop, spSkinPanel12);
  StopButton->setObjectName(QStringLiteral("StopButton"));
  StopButton->move(172, 12);
  Label6 = NewTransportLabel(spSkinPanel12, "Label6", QStringLiteral("Volume :"));
  Label6->setGeometry(256, 12, 54, 30);
  spSkinSlider1 = new QSlider(Qt::Horizontal, spSkinPanel12);
  spSkinSlider1->setObjectName(QStringLiteral("spSkinSlider1"));
  spSkinSlider1->setRange(0, 100);
  // The window's + and - keys trigger this single step, so ten presses cross the whole range. The
  // slider's value is also the level that the sleep timer's fade starts from.
  spSkinSlider1->setSingleStep(10);
  spSkinSlider1->setPageStep(10);
  spSkinSlider1->setTickInterval(10);
  spSkinSlider1->setTickPosition(QSlider::NoTicks);
  spSkinSlider1->setGeometry(310, 18, 56, 20);
  VolumeStatic = NewTransportLabel(spSkinPanel12, "VolumeStatic", QString());
  // Right alignment keeps the end of the text at x = 402 however many digits it has.
  VolumeStatic->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  VolumeStatic->setGeometry(364, 12, 38, 30);
  return bar;
}

// Every handler below runs on the main thread, from the widgets' signals and events.
void TForm1::ConnectHandlers() {
  connect(spSkinPageControl1, &QTabWidget::currentChanged, this,
          [this] { RunHandler([this] { spSkinPageControl1Change(); }); });
  // Only the signal's first argument, the new node, is taken. It can be null when the tree is left
  // without a current item.
  connect(TreeView1, &QTreeWidget::currentItemChanged, this,
          [this](QTreeWidgetItem* node) { RunHandler([this, node] { TreeView1Change(node); }); });
  connect(TVsTreeView, &QTreeWidget::currentItemChanged, this,
          [this](QTreeWidgetItem* node) { RunHandler([this, node] { TVsTreeViewChange(node); }); });
  connect(MovieTrailersTreeView, &QTreeWidget::currentItemChanged, this,
          [this](QTreeWidgetItem* node) { RunHandler([this, node] { MovieTrailersTreeViewChange(node); }); });
  // A list that shows another tree node no longer holds the playing entry's neighbours.
  for (const auto& [tree, list] : {std::pair{TreeView1, ListView1}, std::pair{TVsTreeView, TVsSkinListView},
                                   std::pair{MovieTrailersTreeView, MovieTrailersListView}}) {
    // Slots run in the order they were connected, so the tree's own change handler above has run
    // before the place is forgotten. The list is captured by copy under its own name because a
    // structured binding cannot be captured directly before C++20.
    connect(tree, &QTreeWidget::currentItemChanged, this, [this, list = list] { ForgetPlayingPlace(list); });
  }
  connect(PlayButton, &QAbstractButton::clicked, this, [this] { RunHandler([this] { PlayButtonClick(); }); });
  connect(StopButton, &QAbstractButton::clicked, this, [this] { RunHandler([this] { StopButtonClick(); }); });
  // This signal fires for dragging, for keys and for a value set by code alike. The sleep timer's
  // fade sets the engines' volume directly and leaves the slider alone, so it does not come
  // through here.
  connect(spSkinSlider1, &QSlider::valueChanged, this,
          [this] { RunHandler([this] { spSkinSlider1Change(); }); });
  connect(spSkinButton1, &QPushButton::clicked, this,
          [this] { RunHandler([this] { spSkinButton1Click(); }); });
  TunehavenLabel->installEventFilter(this);
  connect(WindowsMediaPlayer1, &TWindowsMediaPlayer::OnPlayStateChange, this, [this](int new_state) {
    RunHandler([this, new_state] { WindowsMediaPlayer1PlayStateChange(new_state); });
  });
  connect(WindowsMediaPlayer1, &TWindowsMediaPlayer::OnError, this,
          [this] { RunHandler([this] { WindowsMediaPlayer1Error(); }); });
  // Rolling the channel list up or down resizes this panel without any resize of the window, so
  // the panel itself is watched; eventFilter passes the event to spSkinPanel7Resize, and likewise
  // for the trailers' panel.
  spSkinPanel7->installEventFilter(this);
  spSkinPanel10->installEventFilter(this);
  ConnectStationsHandlers();
  ConnectKeys();
  NameControls();
}

void TForm1::ConnectStationsHandlers() {
  // These four helpers are owned by the lists they are given, so the window's raw pointers are
  // never deleted by hand. They have no value before this point.
  radio_rows_ = new TStationRows(ListView1);
  tv_rows_ = new TStationRows(TVsSkinListView);
  radio_playlist_rows_ = new TListFiller(ListView1);
  tv_playlist_rows_ = new TListFiller(TVsSkinListView);
  connect(SearchEdit, &QLineEdit::returnPressed, this,
          [this] { RunHandler([this] { SearchEditReturnPressed(); }); });
  // The radio list has its own activation handler; ConnectKeys connects the other two lists
  // straight to PlayButtonClick. Adding this list there as well would handle one Enter or
  // double-click twice.
  connect(ListView1, &QTreeWidget::itemActivated, this,
          [this](QTreeWidgetItem* row) { RunHandler([this, row] { ListView1ItemActivated(row); }); });
  OnKeys(QKeySequence(Qt::CTRL | Qt::Key_F), [this] { SearchFieldShortcut(); });
  OnKeys(QKeySequence(Qt::CTRL | Qt::Key_D), [this] { ToggleFavourite(); });
  // While the search field has the focus it takes Delete for editing its text, so this handler
  // does not run then.
  OnKeys(QKeySequence(Qt::Key_Delete), [this] { DeleteFromEntry(); });
  OnKeys(QKeySequence(Qt::CTRL | Qt::Key_R), [this] { RecordToggle(); });
  for (QTreeWidget* list : {ListView1, TVsSkinListView}) {
    // The signal below is emitted only under this policy. The position it carries is relative to
    // the list's viewport, not to the screen.
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(list, &QWidget::customContextMenuRequested, this, [this, list](const QPoint& position) {
      RunHandler([this, list, position] { StationListContextMenu(list, position); });
    });
  }
}
