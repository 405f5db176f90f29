#pragma once
// The tree-grid: a tree of plain C++ nodes, each with a typed data area, shown as rows
// under a header of columns. The tree keeps the nodes and every structural operation
// (add, insert, move, delete, sort, expand, select, check) in plain C++; the toolkit
// only paints the rows that are in view and routes the mouse and the keyboard here.
// A tree of a million nodes costs one small block per node; finding the rows in view
// walks the per-node subtree heights, never the whole tree.
//
// Coordinates: the client area is the part below the header. Node rectangles, the hit
// test, OnMouseDown/OnMouseUp and the paint information are in client coordinates;
// the header's rectangles are in header coordinates (its top is 0).
#include "platform/vcl/Controls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/Menus.h"

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

namespace vt {

using vcl::TCanvas;
using vcl::TColor;
using vcl::TPoint;
using vcl::TRect;
using vcl::TShiftState;

// ---- nodes ---------------------------------------------------------------------------

using TVirtualNodeStates = uint32_t;
enum : TVirtualNodeStates {
    vsInitialized = 1u << 0,
    vsExpanded = 1u << 1,
    vsHasChildren = 1u << 2,
    vsVisible = 1u << 3,
    vsSelected = 1u << 4,
    vsDisabled = 1u << 5,
    vsHeightMeasured = 1u << 6,
    vsDeleting = 1u << 7,
};

enum class TCheckType : uint8_t { ctNone, ctCheckBox, ctTriStateCheckBox, ctRadioButton };
enum class TCheckState : uint8_t {
    csUncheckedNormal, csUncheckedPressed, csCheckedNormal, csCheckedPressed, csMixedNormal, csMixedPressed,
};
inline bool IsChecked(TCheckState s) { return s == TCheckState::csCheckedNormal || s == TCheckState::csCheckedPressed; }

struct TChildKeyIndex;

// One node. The links and counts are read by anyone and changed only by the tree.
struct TVirtualNode {
    TVirtualNode* Parent = nullptr;
    TVirtualNode* PrevSibling = nullptr;
    TVirtualNode* NextSibling = nullptr;
    TVirtualNode* FirstChild = nullptr;
    TVirtualNode* LastChild = nullptr;
    uint32_t ChildCount = 0;
    uint32_t NodeHeight = 0;
    TVirtualNodeStates States = vsVisible;
    // This node and every node below it.
    uint32_t TotalCount = 1;
    // The rows this node takes on screen: its own height when visible, plus those of its
    // children when it is expanded (0 for a hidden node).
    int64_t TotalHeight = 0;
    TCheckType CheckType = TCheckType::ctNone;
    TCheckState CheckState = TCheckState::csUncheckedNormal;

    // ---- tree internals
    uint32_t Index = 0;    // position among the siblings: read it through NodeIndex()
    uint64_t Key = 0;      // the key the parent's child index finds it by
    uint64_t Seq = 0;      // order of creation: ties of a sort keep it
    TChildKeyIndex* KeyIndex = nullptr; // index of the children by key, made on first use
};
using PVirtualNode = TVirtualNode*;

enum class TVTNodeAttachMode { amNoWhere, amInsertBefore, amInsertAfter, amAddChildFirst, amAddChildLast };
enum class TSortDirection { sdAscending, sdDescending };

// ---- options -------------------------------------------------------------------------

using TVTMiscOptions = uint32_t;
enum : TVTMiscOptions {
    toToggleOnDblClick = 1u << 0,
    toVariableNodeHeight = 1u << 1,
    toFullRowDrag = 1u << 2,
    toCheckSupport = 1u << 3,
    toWheelPanning = 1u << 4,
    toFullRepaintOnResize = 1u << 5,
    toEditOnClick = 1u << 6,
    toInitOnSave = 1u << 7,
};
using TVTPaintOptions = uint32_t;
enum : TVTPaintOptions {
    toShowButtons = 1u << 0,
    toShowRoot = 1u << 1,
    toShowDropmark = 1u << 2,
    toHideFocusRect = 1u << 3,
    toAlwaysHideSelection = 1u << 4,
    toShowTreeLines = 1u << 5,
    toShowHorzGridLines = 1u << 6,
    toShowVertGridLines = 1u << 7,
    toUseBlendedImages = 1u << 8,
    toThemeAware = 1u << 9,
    toUseExplorerTheme = 1u << 10,
    toHideSelection = 1u << 11,
};
using TVTSelectionOptions = uint32_t;
enum : TVTSelectionOptions {
    toMultiSelect = 1u << 0,
    toFullRowSelect = 1u << 1,
    toRightClickSelect = 1u << 2,
    toDisableDrawSelection = 1u << 3,
    toLevelSelectConstraint = 1u << 4,
};
using TVTAutoOptions = uint32_t;
enum : TVTAutoOptions {
    toAutoDropExpand = 1u << 0,
    toAutoScroll = 1u << 1,
    toAutoScrollOnExpand = 1u << 2,
    toAutoTristateTracking = 1u << 3,
    toAutoDeleteMovedNodes = 1u << 4,
    toAutoSort = 1u << 5,
};

enum class TVTIncrementalSearch { isNone, isAll, isVisibleOnly };
enum class TVTHintMode { hmDefault, hmHint, hmHintAndDefault, hmTooltip };
enum class TVTDragType { dtOLE, dtVCL };

// ---- header --------------------------------------------------------------------------

using TVTColumnOptions = uint32_t;
enum : TVTColumnOptions {
    coAllowClick = 1u << 0,
    coDraggable = 1u << 1,
    coEnabled = 1u << 2,
    coResizable = 1u << 3,
    coVisible = 1u << 4,
    coFixed = 1u << 5,
    coParentColor = 1u << 6,
};
constexpr TVTColumnOptions kDefaultColumnOptions = coAllowClick | coDraggable | coEnabled | coResizable | coVisible;

enum class TVirtualTreeColumnStyle { vsText, vsOwnerDraw };

using TVTHeaderOptions = uint32_t;
enum : TVTHeaderOptions {
    hoVisible = 1u << 0,
    hoColumnResize = 1u << 1,
    hoDrag = 1u << 2,
    hoHotTrack = 1u << 3,
    hoOwnerDraw = 1u << 4,
    hoShowSortGlyphs = 1u << 5,
    // The column at AutoSizeIndex takes the width the other visible columns leave in
    // the client area (never less than its minimum width); its right edge moves the
    // next column instead.
    hoAutoResize = 1u << 6,
};

class TVirtualTreeColumns;
class TVTHeader;
class TBaseVirtualTree;

// One header column. Its Index is its place in the header (and the index the paint,
// compare and hit-test information give); Position is its place on screen.
class TVirtualTreeColumn {
public:
    int Index() const { return index_; }
    int Position() const { return position_; }
    void SetPosition(int position);
    int Width() const { return width_; }
    void SetWidth(int width);
    int MinWidth() const { return minWidth_; }
    void SetMinWidth(int width);
    int MaxWidth() const { return maxWidth_; }
    void SetMaxWidth(int width);
    intptr_t Tag() const { return tag_; }
    void SetTag(intptr_t tag) { tag_ = tag; }
    vcl::TAlignment Alignment() const { return alignment_; }
    void SetAlignment(vcl::TAlignment alignment);
    TVTColumnOptions Options() const { return options_; }
    void SetOptions(TVTColumnOptions options);
    bool Visible() const { return (options_ & coVisible) != 0; }
    const std::u16string& Text() const { return text_; }
    void SetText(const std::u16string& text);
    TVirtualTreeColumnStyle Style() const { return style_; }
    void SetStyle(TVirtualTreeColumnStyle style) { style_ = style; }
    // Left edge in the row (the sum of the visible columns before it on screen).
    int Left() const;

private:
    friend class TVirtualTreeColumns;
    explicit TVirtualTreeColumn(TVirtualTreeColumns* owner) : owner_(owner) {}
    TVirtualTreeColumns* owner_;
    int index_ = 0;
    int position_ = 0;
    int width_ = 50;
    int minWidth_ = 10;
    int maxWidth_ = 10000;
    intptr_t tag_ = 0;
    vcl::TAlignment alignment_ = vcl::TAlignment::taLeftJustify;
    TVTColumnOptions options_ = kDefaultColumnOptions;
    std::u16string text_;
    TVirtualTreeColumnStyle style_ = TVirtualTreeColumnStyle::vsText;
};

constexpr int NoColumn = -1;

class TVirtualTreeColumns {
public:
    explicit TVirtualTreeColumns(TVTHeader* header) : header_(header) {}
    ~TVirtualTreeColumns();
    int Count() const { return static_cast<int>(columns_.size()); }
    TVirtualTreeColumn* Items(int index) const;
    TVirtualTreeColumn* operator[](int index) const { return Items(index); }
    // A new column at the end of the header and on screen.
    TVirtualTreeColumn* Add();
    void Clear();
    // Changes inside an update are laid out once, at its end.
    void BeginUpdate();
    void EndUpdate();
    // The column at a screen position; NoColumn when none.
    int ColumnFromPosition(int position) const;
    // Visible columns in screen order.
    std::vector<int> VisibleColumnsInOrder() const;
    int GetFirstVisibleColumn() const;
    int GetNextVisibleColumn(int column) const;
    int GetVisibleCount() const;
    // Sum of the widths of the visible columns.
    int TotalWidth() const;
    TVTHeader* Header() const { return header_; }

    // ---- tree internals
    void Changed();
    void NormalizePositions();

private:
    TVTHeader* header_;
    std::vector<std::unique_ptr<TVirtualTreeColumn>> columns_;
    int updateCount_ = 0;
    bool pending_ = false;
};

class TVTHeader {
public:
    explicit TVTHeader(TBaseVirtualTree* tree);
    TVirtualTreeColumns& Columns() { return columns_; }
    const TVirtualTreeColumns& Columns() const { return columns_; }
    int Height() const { return height_; }
    void SetHeight(int height);
    TVTHeaderOptions Options() const { return options_; }
    void SetOptions(TVTHeaderOptions options);
    bool Visible() const { return (options_ & hoVisible) != 0; }
    int SortColumn() const { return sortColumn_; }
    void SetSortColumn(int column);
    TSortDirection SortDirection() const { return sortDirection_; }
    void SetSortDirection(TSortDirection direction);
    // The column that carries the tree's indentation, buttons and check boxes.
    int MainColumn() const { return mainColumn_; }
    void SetMainColumn(int column) { mainColumn_ = column; }
    int AutoSizeIndex() const { return autoSizeIndex_; }
    void SetAutoSizeIndex(int index);
    // The column that takes the rest of the width (hoAutoResize set and the column at
    // AutoSizeIndex visible), else NoColumn.
    int AutoSizeColumn() const;
    vcl::TFont& Font() { return font_; }
    TBaseVirtualTree* Tree() const { return tree_; }
    // The height the header takes (0 when hidden).
    int EffectiveHeight() const { return Visible() ? height_ : 0; }
    void Invalidate();

private:
    TBaseVirtualTree* tree_;
    TVirtualTreeColumns columns_;
    int height_ = 22;
    TVTHeaderOptions options_ = hoVisible | hoColumnResize | hoDrag | hoShowSortGlyphs;
    int sortColumn_ = NoColumn;
    TSortDirection sortDirection_ = TSortDirection::sdAscending;
    int mainColumn_ = 0;
    int autoSizeIndex_ = -1;
    vcl::TFont font_;
};

// ---- events --------------------------------------------------------------------------

// What a node's draw event gets: the canvas (clipped to the cell), the node and column,
// the cell's rectangle and the content rectangle (the cell less indentation, button,
// check box and margin), all in client coordinates.
struct TVTPaintInfo {
    TCanvas* Canvas = nullptr;
    PVirtualNode Node = nullptr;
    int Column = NoColumn;
    int Position = 0;
    TRect CellRect;
    TRect ContentRect;
};

using THeaderPaintElements = uint32_t;
enum : THeaderPaintElements {
    hpeBackground = 1u << 0, hpeDropMark = 1u << 1, hpeHeaderGlyph = 1u << 2, hpeSortGlyph = 1u << 3,
    hpeText = 1u << 4, hpeOverlay = 1u << 5,
};

struct THeaderPaintInfo {
    TCanvas* TargetCanvas = nullptr;
    TVirtualTreeColumn* Column = nullptr;
    TRect PaintRectangle;
    TRect TextRectangle;
    bool IsHoverIndex = false;
    bool IsDownIndex = false;
    bool ShowSortGlyph = false;
};

struct TVTHeaderHitInfo {
    int Column = NoColumn;
    vcl::TMouseButton Button = vcl::TMouseButton::mbLeft;
    TShiftState Shift = 0;
    int X = 0;
    int Y = 0;
};

using THitPositions = uint32_t;
enum : THitPositions {
    hiNowhere = 1u << 0, hiOnItem = 1u << 1, hiOnItemButton = 1u << 2, hiOnItemCheckbox = 1u << 3,
    hiOnItemIndent = 1u << 4, hiOnItemLabel = 1u << 5, hiOnItemRight = 1u << 6, hiAbove = 1u << 7,
    hiBelow = 1u << 8,
};
struct THitInfo {
    PVirtualNode HitNode = nullptr;
    int HitColumn = NoColumn;
    THitPositions HitPositions = hiNowhere;
};

enum class TDropMode { dmNowhere, dmAbove, dmOnNode, dmBelow };
enum class TDragState { dsDragEnter, dsDragLeave, dsDragMove };
using TDragOperations = uint32_t;
enum : TDragOperations { doCopy = 1, doMove = 2, doLink = 4 };
using TDropEffect = uint32_t;
enum : TDropEffect { DROPEFFECT_NONE = 0, DROPEFFECT_COPY = 1, DROPEFFECT_MOVE = 2, DROPEFFECT_LINK = 4 };

using TVTInitNodeFlags = uint32_t;
enum : TVTInitNodeFlags { ivsDisabled = 1, ivsExpanded = 2, ivsHasChildren = 4, ivsSelected = 8 };

class TBaseVirtualTree;
using TVTInitNodeEvent = std::function<void(TBaseVirtualTree* sender, PVirtualNode parent, PVirtualNode node,
                                             TVTInitNodeFlags& initialStates)>;
using TVTFreeNodeEvent = std::function<void(TBaseVirtualTree* sender, PVirtualNode node)>;
using TVTDrawNodeEvent = std::function<void(TBaseVirtualTree* sender, const TVTPaintInfo& paintInfo)>;
using TVTMeasureItemEvent =
    std::function<void(TBaseVirtualTree* sender, TCanvas* canvas, PVirtualNode node, int& nodeHeight)>;
using TVTCompareEvent = std::function<void(TBaseVirtualTree* sender, PVirtualNode node1, PVirtualNode node2,
                                           int column, int& result)>;
// A node's place in a sort as a key: keys compare by `major`, then by `minor`.
struct TVTSortKey {
    uint64_t major = 0;
    uint64_t minor = 0;
    auto operator<=>(const TVTSortKey&) const = default;
};
// The keys of the nodes (the children of one parent) for a sort by the column, one
// per node in the same order: true when given, false to leave the sort to
// OnCompareNodes. Keys order the nodes as OnCompareNodes would (equal keys: a result
// of 0), so that a sort of many nodes compares numbers instead of calling the event.
using TVTSortKeysEvent = std::function<bool(TBaseVirtualTree* sender, const std::vector<PVirtualNode>& nodes,
                                            int column, std::vector<TVTSortKey>& keys)>;
using TVTFocusChangeEvent = std::function<void(TBaseVirtualTree* sender, PVirtualNode node, int column)>;
using TVTChangeEvent = std::function<void(TBaseVirtualTree* sender, PVirtualNode node)>;
using TVTCheckChangingEvent =
    std::function<void(TBaseVirtualTree* sender, PVirtualNode node, TCheckState& newState, bool& allowed)>;
using TVTChangingEvent = std::function<void(TBaseVirtualTree* sender, PVirtualNode node, bool& allowed)>;
using TVTIncrementalSearchEvent = std::function<void(TBaseVirtualTree* sender, PVirtualNode node,
                                                     const std::u16string& searchText, int& result)>;
using TVTGetHintEvent =
    std::function<void(TBaseVirtualTree* sender, PVirtualNode node, int column, std::u16string& hintText)>;
using TVTGetHintSizeEvent = std::function<void(TBaseVirtualTree* sender, PVirtualNode node, int column, TRect& r)>;
using TVTDrawHintEvent = std::function<void(TBaseVirtualTree* sender, TCanvas* hintCanvas, PVirtualNode node,
                                            const TRect& r, int column)>;
using TVTDragAllowedEvent =
    std::function<void(TBaseVirtualTree* sender, PVirtualNode node, int column, bool& allowed)>;
using TVTDragOverEvent =
    std::function<void(TBaseVirtualTree* sender, vcl::TObject* source, TShiftState shift, TDragState state,
                       const TPoint& pt, TDropMode mode, TDropEffect& effect, bool& accept)>;
using TVTDragDropEvent = std::function<void(TBaseVirtualTree* sender, vcl::TObject* source, TShiftState shift,
                                            const TPoint& pt, TDropEffect& effect, TDropMode mode)>;
using TVTPopupEvent = std::function<void(TBaseVirtualTree* sender, PVirtualNode node, int column, const TPoint& p,
                                         bool& askParent, vcl::TPopupMenu*& popupMenu)>;
using TVTHeaderClickEvent = std::function<void(TVTHeader* sender, const TVTHeaderHitInfo& hitInfo)>;
using TVTHeaderNotifyEvent = std::function<void(TVTHeader* sender, int column)>;
using TVTHeaderDraggedEvent = std::function<void(TVTHeader* sender, int column, int oldPosition)>;
using TVTHeaderPaintQueryElementsEvent =
    std::function<void(TVTHeader* sender, THeaderPaintInfo& paintInfo, THeaderPaintElements& elements)>;
using TVTAdvancedHeaderPaintEvent =
    std::function<void(TVTHeader* sender, THeaderPaintInfo& paintInfo, THeaderPaintElements elements)>;

namespace detail {
struct TreeImpl;
}

// ---- the tree ------------------------------------------------------------------------

class TBaseVirtualTree : public vcl::TWinControl {
public:
    explicit TBaseVirtualTree(vcl::TComponent* owner);
    ~TBaseVirtualTree() override;

    // ---- node data: every node carries one T, value-initialised when the node is made
    // and destroyed (after OnFreeNode) when it is freed. Set before the first node.
    template <class T>
    void SetNodeDataType()
    {
        SetNodeDataLayout(
            sizeof(T), alignof(T), [](void* p) { new (p) T(); }, [](void* p) { static_cast<T*>(p)->~T(); });
    }
    void SetNodeDataLayout(size_t size, size_t alignment, void (*construct)(void*), void (*destroy)(void*));
    size_t NodeDataSize() const { return dataSize_; }
    // The node's data area; null for the root and when no data type was set.
    void* GetNodeData(PVirtualNode node) const;
    template <class T>
    T* GetNodeData(PVirtualNode node) const
    {
        return static_cast<T*>(GetNodeData(node));
    }

    // ---- structure
    PVirtualNode RootNode() const { return root_; }
    // Appends a child (to the root for null), with its child key (SetNodeKey).
    PVirtualNode AddChild(PVirtualNode parent, uint64_t key = 0);
    // A new node placed relative to `node` by the mode.
    PVirtualNode InsertNode(PVirtualNode node, TVTNodeAttachMode mode);
    void DeleteNode(PVirtualNode node);
    void DeleteChildren(PVirtualNode node);
    void Clear();
    // Moves a node (with its subtree) to the place given by target and mode; nothing
    // when the target lies inside the moved subtree.
    void MoveTo(PVirtualNode source, PVirtualNode target, TVTNodeAttachMode mode);
    // Initialises the node (OnInitNode) when it was not yet, and its subtree when asked.
    void ValidateNode(PVirtualNode node, bool recursive);
    uint32_t TotalCount() const { return root_->TotalCount - 1; }
    uint32_t ChildCount(PVirtualNode node) const;
    uint32_t GetNodeLevel(PVirtualNode node) const;
    uint32_t NodeIndex(PVirtualNode node) const;

    // ---- child keys: each node has a 64-bit key; a parent finds its first child with a
    // key through an index built on first use and kept through every change.
    void SetNodeKey(PVirtualNode node, uint64_t key);
    uint64_t NodeKey(PVirtualNode node) const { return node ? node->Key : 0; }
    PVirtualNode FindChildByKey(PVirtualNode parent, uint64_t key);

    // ---- navigation (null parent: the root)
    PVirtualNode GetFirst() const { return root_->FirstChild; }
    PVirtualNode GetLast(PVirtualNode node = nullptr) const;
    PVirtualNode GetFirstChild(PVirtualNode node) const;
    PVirtualNode GetLastChild(PVirtualNode node) const;
    PVirtualNode GetNextSibling(PVirtualNode node) const { return node ? node->NextSibling : nullptr; }
    PVirtualNode GetPreviousSibling(PVirtualNode node) const { return node ? node->PrevSibling : nullptr; }
    // Pre-order over every node.
    PVirtualNode GetNext(PVirtualNode node) const;
    PVirtualNode GetPrevious(PVirtualNode node) const;
    // Pre-order inside the subtree of `top` (which itself is not visited): the node after
    // `node`, passing over node's children when asked; null at the subtree's end.
    PVirtualNode GetNextInSubtree(PVirtualNode node, PVirtualNode top, bool skipChildren = false) const;
    // Nodes that are shown: visible, with every ancestor expanded and visible.
    PVirtualNode GetFirstVisible() const;
    PVirtualNode GetNextVisible(PVirtualNode node) const;
    PVirtualNode GetPreviousVisible(PVirtualNode node) const;
    PVirtualNode GetLastVisible() const;
    bool FullyVisible(PVirtualNode node) const;

    // ---- states
    bool Expanded(PVirtualNode node) const { return node && (node->States & vsExpanded); }
    void SetExpanded(PVirtualNode node, bool value);
    void ToggleNode(PVirtualNode node);
    // Expands or collapses the node with its whole subtree (the whole tree for null);
    // fires one OnExpanded / OnCollapsed, for that node (the root for null).
    void FullExpand(PVirtualNode node = nullptr);
    void FullCollapse(PVirtualNode node = nullptr);
    bool HasChildren(PVirtualNode node) const;
    void SetHasChildren(PVirtualNode node, bool value);
    bool IsVisible(PVirtualNode node) const { return node && (node->States & vsVisible); }
    void SetIsVisible(PVirtualNode node, bool value);
    bool IsDisabled(PVirtualNode node) const { return node && (node->States & vsDisabled); }
    void SetIsDisabled(PVirtualNode node, bool value);
    uint32_t NodeHeight(PVirtualNode node) const { return node ? node->NodeHeight : 0; }
    void SetNodeHeight(PVirtualNode node, uint32_t height);
    uint32_t DefaultNodeHeight() const { return defaultNodeHeight_; }
    void SetDefaultNodeHeight(uint32_t height);
    TCheckType CheckType(PVirtualNode node) const { return node ? node->CheckType : TCheckType::ctNone; }
    void SetCheckType(PVirtualNode node, TCheckType type);
    TCheckState CheckState(PVirtualNode node) const
    {
        return node ? node->CheckState : TCheckState::csUncheckedNormal;
    }
    // Sets the state without the checking events (code, not the user).
    void SetCheckState(PVirtualNode node, TCheckState state);
    // The user's toggle: OnChecking may refuse, then OnChecked.
    void ToggleCheck(PVirtualNode node);

    // ---- selection and focus
    bool Selected(PVirtualNode node) const { return node && (node->States & vsSelected); }
    void SetSelected(PVirtualNode node, bool value);
    uint32_t SelectedCount() const { return selectedCount_; }
    // How many times the selection was begun afresh: every other row deselected as rows
    // were selected (a plain click or arrow key, a Shift range, ClearSelection). A row
    // deselected by itself after the last such start (a Ctrl+click or Ctrl+Space on it)
    // was taken out of the selection the user is building.
    uint64_t SelectionStarts() const { return selectionStarts_; }
    // The user's toggle of the node's selection (a Ctrl+click, Ctrl+Space). A node so
    // deselected is taken out of the selection the user builds. A collapsed node taken
    // out takes every node it hides out with it, and one taken out while expanded does
    // so when it is collapsed: no command on the selection reaches a row out of sight
    // that the user took out. A selected node collapsed, or one the user never
    // selected, keeps the selected nodes it hides (the user selected those).
    void ToggleSelected(PVirtualNode node);
    // The node was taken out by the user's toggle since the selection was last begun
    // afresh, and is not selected again.
    bool TakenOut(PVirtualNode node) const;
    // Every node taken out so, in no particular order.
    std::vector<PVirtualNode> TakenOutNodes() const;
    void ClearSelection();
    void SelectAll(bool visibleOnly);
    PVirtualNode GetFirstSelected() const;
    PVirtualNode GetNextSelected(PVirtualNode node) const;
    std::vector<PVirtualNode> GetSortedSelection() const;
    PVirtualNode FocusedNode() const { return focusedNode_; }
    void SetFocusedNode(PVirtualNode node);
    int FocusedColumn() const { return focusedColumn_; }
    void SetFocusedColumn(int column);
    PVirtualNode DropTargetNode() const { return dropTarget_; }
    TDropMode LastDropMode() const { return dropMode_; }
    PVirtualNode HotNode() const { return hotNode_; }

    // ---- updates and sorting
    // Structure changes inside an update repaint once, at its end; expand and collapse
    // events inside it are folded into one OnExpanded / OnCollapsed for the root.
    void BeginUpdate();
    void EndUpdate();
    int UpdateCount() const { return updateCount_; }
    // Sorts the children of the node (the root for null) by OnGetSortKeys when it gives
    // keys, else by OnCompareNodes; nodes that compare equal keep their order of
    // creation; a descending sort reverses the results.
    void Sort(PVirtualNode node, int column, TSortDirection direction, bool recursive = false);
    void SortTree(int column, TSortDirection direction);

    // ---- geometry and view
    TRect ClientRect() const override;
    // Top of the node in the whole list (scrolling ignored); -1 when it is not shown.
    int64_t GetNodeTop(PVirtualNode node) const;
    // The node's row (column NoColumn) or cell, in client coordinates.
    TRect GetDisplayRect(PVirtualNode node, int column, bool contentOnly = false) const;
    // The node shown at y of the client area; null when none.
    PVirtualNode GetNodeAt(int x, int y) const;
    THitInfo GetHitTestInfoAt(int x, int y) const;
    int64_t OffsetY() const { return offsetY_; }
    void SetOffsetY(int64_t offset);
    int OffsetX() const { return offsetX_; }
    void SetOffsetX(int offset);
    int64_t RangeY() const { return root_->TotalHeight; }
    bool ScrollIntoView(PVirtualNode node, bool center);
    PVirtualNode TopNode() const;
    uint32_t Indent() const { return indent_; }
    void SetIndent(uint32_t indent);
    int Margin() const { return margin_; }
    void SetMargin(int margin);
    // Indentation of a node's level in the main column (levels start at 1 with toShowRoot).
    int NodeIndent(PVirtualNode node) const;

    TVTHeader& Header() { return header_; }
    const TVTHeader& Header() const { return header_; }

    TVTMiscOptions MiscOptions() const { return miscOptions_; }
    void SetMiscOptions(TVTMiscOptions options);
    TVTPaintOptions PaintOptions() const { return paintOptions_; }
    void SetPaintOptions(TVTPaintOptions options);
    TVTSelectionOptions SelectionOptions() const { return selectionOptions_; }
    void SetSelectionOptions(TVTSelectionOptions options);
    TVTAutoOptions AutoOptions() const { return autoOptions_; }
    void SetAutoOptions(TVTAutoOptions options) { autoOptions_ = options; }
    TVTIncrementalSearch IncrementalSearch() const { return incrementalSearch_; }
    void SetIncrementalSearch(TVTIncrementalSearch mode) { incrementalSearch_ = mode; }
    // Milliseconds after which typing starts a new search; 0: the search text grows
    // until a navigation key, Escape or a click.
    unsigned IncrementalSearchTimeout() const { return searchTimeout_; }
    void SetIncrementalSearchTimeout(unsigned ms) { searchTimeout_ = ms; }
    const std::u16string& SearchBuffer() const { return searchBuffer_; }
    TVTHintMode HintMode() const { return hintMode_; }
    void SetHintMode(TVTHintMode mode) { hintMode_ = mode; }
    TVTDragType DragType() const { return dragType_; }
    void SetDragType(TVTDragType type) { dragType_ = type; }
    // Milliseconds a drag rests on a collapsed node before it expands (toAutoDropExpand).
    unsigned AutoExpandDelay() const { return autoExpandDelay_; }
    void SetAutoExpandDelay(unsigned ms);
    // The timer of the automatic expansion during a drag (tests tick it by hand).
    vcl::TTimer* AutoExpandTimer() const { return autoExpandTimer_; }

    // ---- input (the toolkit's events arrive here; tests may call them directly)
    void MouseDown(vcl::TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseUp(vcl::TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void DblClick() override;
    void KeyDown(vcl::WORD& key, TShiftState shift) override;
    void KeyPress(char16_t& key) override;
    // The context menu for a point of the control (OnGetPopupMenu, else PopupMenu).
    void ContextPopup(int x, int y);
    // Runs the incremental search for the text as if it had been typed.
    PVirtualNode SearchFor(const std::u16string& text);
    // Drag and drop driven by code: start a drag of the selection from the node, move
    // it over a point of another (or the same) tree's client area, drop, cancel.
    bool BeginDrag(PVirtualNode node);
    bool Dragging() const { return dragging_; }
    void DragMoveOver(TBaseVirtualTree* target, int x, int y, TShiftState shift = 0);
    bool DragDropOn(TBaseVirtualTree* target, int x, int y, TShiftState shift = 0);
    void CancelDrag();
    // The hint of the node under a client point: its size and painting (owner-drawn
    // hints) or its text. Returns false when the node has none.
    bool HintAt(int x, int y, TRect& size, std::u16string& text);
    // Paints the owner-drawn hint of a node into a bitmap of its size.
    bool PaintHint(PVirtualNode node, int column, vcl::TBitmap& bitmap);

    // ---- painting (toolkit internals, and tests)
    void PaintRows(TCanvas& canvas, const TRect& clip);
    void PaintHeader(TCanvas& canvas, const TRect& clip);
    void Invalidate();
    void InvalidateNode(PVirtualNode node);

    // ---- events
    TVTInitNodeEvent OnInitNode;
    TVTFreeNodeEvent OnFreeNode;
    TVTDrawNodeEvent OnDrawNode;
    TVTMeasureItemEvent OnMeasureItem;
    TVTCompareEvent OnCompareNodes;
    TVTSortKeysEvent OnGetSortKeys;
    TVTFocusChangeEvent OnFocusChanged;
    TVTChangeEvent OnChange;          // the selection changed (node: the one that changed, or null)
    TVTChangeEvent OnChecked;
    TVTCheckChangingEvent OnChecking;
    TVTChangeEvent OnExpanded;
    TVTChangeEvent OnCollapsed;
    TVTChangingEvent OnExpanding;
    TVTChangingEvent OnCollapsing;
    TVTIncrementalSearchEvent OnIncrementalSearch;
    TVTGetHintEvent OnGetHint;
    TVTGetHintSizeEvent OnGetHintSize;
    TVTDrawHintEvent OnDrawHint;
    TVTDragAllowedEvent OnDragAllowed;
    TVTDragOverEvent OnDragOver;
    TVTDragDropEvent OnDragDrop;
    TVTPopupEvent OnGetPopupMenu;
    TVTHeaderClickEvent OnHeaderClick;
    TVTHeaderNotifyEvent OnColumnResize;
    TVTHeaderDraggedEvent OnHeaderDragged;
    TVTHeaderPaintQueryElementsEvent OnHeaderDrawQueryElements;
    TVTAdvancedHeaderPaintEvent OnAdvancedHeaderDraw;
    vcl::TNotifyEvent OnScroll;

    // ---- layer internals
    detail::TreeImpl& TreeParts() const { return *parts_; }
    void HeaderChanged();
    void ColumnResized(int column);
    // Gives the auto-size column the width the others leave (hoAutoResize).
    void AdjustAutoSize();
    void Resize() override;

protected:
    void FontChanged() override;

private:
    friend class TVTHeader;
    friend class TVirtualTreeColumns;

    PVirtualNode MakeNode();
    void FreeNode(PVirtualNode node);
    void Link(PVirtualNode node, PVirtualNode target, TVTNodeAttachMode mode);
    void Unlink(PVirtualNode node);
    void InitNode(PVirtualNode node);
    void AdjustTotals(PVirtualNode from, int64_t heightDelta, int64_t countDelta);
    int64_t OwnTotalHeight(PVirtualNode node) const;
    void RecomputeTotalHeight(PVirtualNode node);
    void DeleteSubtree(PVirtualNode node);
    void DestroyNodes();
    void SetExpandedCore(PVirtualNode node, bool value, bool fire);
    void SetSubtreeExpanded(PVirtualNode top, bool value);
    void FireExpandEvent(PVirtualNode node, bool expanded);
    void StructureChanged();
    void SelectionChanged(PVirtualNode node);
    void SelectRange(PVirtualNode from, PVirtualNode to, bool keepOthers);
    void DeselectAll(PVirtualNode except);
    // Deselects, without events, the nodes hidden below every collapsed node taken out
    // and not selected again; true when one was selected.
    bool DeselectHiddenTakenOut();
    void MoveFocus(PVirtualNode node, TShiftState shift);
    void ClickNode(PVirtualNode node, TShiftState shift, bool rightButton);
    void MeasureNode(PVirtualNode node);
    void UpdateScrollRange();
    void ReindexChildren(PVirtualNode parent) const;
    // The children of one parent in sort order (OnGetSortKeys, else OnCompareNodes).
    void SortNodes(std::vector<PVirtualNode>& nodes, int column, bool descending);
    void IndexInsert(PVirtualNode parent, PVirtualNode node);
    void IndexRemove(PVirtualNode parent, PVirtualNode node);
    void DropKeyIndex(PVirtualNode parent);
    PVirtualNode NodeAtListY(int64_t y, int64_t* nodeTop) const;
    int MainColumnIndex() const;
    TColor BackgroundColor() const;
    int HeaderHitColumn(int x) const;
    int HeaderResizeColumnAt(int x) const;
    int ColumnAtX(int x) const;
    void PaintCheckBox(TCanvas& canvas, const TRect& r, TCheckState state, bool radio);
    void PaintButton(TCanvas& canvas, const TRect& r, bool expanded);
    void PaintHeaderColumn(TCanvas& canvas, TVirtualTreeColumn* column, const TRect& r);
    TDropMode DropModeAt(PVirtualNode node, int y) const;
    void DragOverTarget(TBaseVirtualTree* source, int x, int y, TShiftState shift, TDragState state);
    void AutoExpandTick();
    void IncrementalSearchKey(char16_t ch);
    PVirtualNode FindBySearch(PVirtualNode start, const std::u16string& text, bool includeStart);

    std::unique_ptr<detail::TreeImpl> parts_;
    TVTHeader header_;
    PVirtualNode root_ = nullptr;
    size_t dataSize_ = 0;
    size_t dataOffset_ = 0;
    void (*construct_)(void*) = nullptr;
    void (*destroy_)(void*) = nullptr;
    uint64_t nextSeq_ = 1;

    uint32_t defaultNodeHeight_ = 18;
    uint32_t indent_ = 18;
    int margin_ = 4;
    TVTMiscOptions miscOptions_ = toToggleOnDblClick | toWheelPanning;
    TVTPaintOptions paintOptions_ = toShowButtons | toShowRoot | toShowDropmark | toThemeAware;
    TVTSelectionOptions selectionOptions_ = 0;
    TVTAutoOptions autoOptions_ = toAutoDropExpand | toAutoScroll;
    TVTIncrementalSearch incrementalSearch_ = TVTIncrementalSearch::isNone;
    unsigned searchTimeout_ = 1000;
    TVTHintMode hintMode_ = TVTHintMode::hmDefault;
    TVTDragType dragType_ = TVTDragType::dtVCL;
    unsigned autoExpandDelay_ = 1000;
    vcl::TTimer* autoExpandTimer_ = nullptr;

    uint32_t selectedCount_ = 0;
    uint64_t selectionStarts_ = 0;
    // The nodes the user's toggle deselected since the selection was last begun afresh
    // (some may be selected again).
    std::unordered_set<PVirtualNode> takenOut_;
    PVirtualNode focusedNode_ = nullptr;
    int focusedColumn_ = NoColumn;
    PVirtualNode anchorNode_ = nullptr;
    PVirtualNode hotNode_ = nullptr;
    PVirtualNode pressedNode_ = nullptr;
    PVirtualNode dropTarget_ = nullptr;
    TDropMode dropMode_ = TDropMode::dmNowhere;
    bool pendingClickSelect_ = false;
    bool dragging_ = false;
    bool dragAccepted_ = false;
    TBaseVirtualTree* dragOverTree_ = nullptr;
    TPoint pressPoint_;
    bool leftDown_ = false;
    int updateCount_ = 0;
    bool pendingExpanded_ = false;
    bool pendingCollapsed_ = false;
    bool structureDirty_ = false;
    int64_t offsetY_ = 0;
    int offsetX_ = 0;
    std::u16string searchBuffer_;
    uint64_t lastSearchMs_ = 0;
    int headerPressColumn_ = NoColumn;
    int headerResizeColumn_ = NoColumn;
    int headerResizeStartX_ = 0;
    int headerResizeStartWidth_ = 0;
    int headerResizeSign_ = 1; // -1: the edge of the auto-size column moves the next one
    bool adjustingAutoSize_ = false;
    bool headerDragging_ = false;
    int headerHoverColumn_ = NoColumn;
};

// The owner-drawn tree-grid of the lists.
class TVirtualDrawTree : public TBaseVirtualTree {
public:
    explicit TVirtualDrawTree(vcl::TComponent* owner) : TBaseVirtualTree(owner) {}
};

} // namespace vt
