// The DImage control: a windowed ActiveX control that edits one page of
// image, text and shape objects. Commands arrive as window messages whose
// number is the command identifier; the host hears back through posted
// notifications (message 2929) and drives the control through IDImage.
#pragma once

#include <atlbase.h>
// ATL's headers refer to _Module by this exact name, so the declaration has to stand after
// atlbase.h, which defines CComModule, and before atlcom.h, which uses it. Sorting the includes
// into one block would break the build.
extern CComModule _Module;
#include <atlcom.h>
#include <atlctl.h>

#include <vector>

#include "DAttributeRecord.h"
#include "DInPlaceEdit.h"
#include "DLanguage.h"
#include "DObject.h"
#include "DUndoStack.h"
#include "ImageControl.h"
#include "ImageControlIds.h"

// Page handles: the address of a cell that points at the page. The cells
// handed out are remembered, so that a handle from a host is checked before
// it is used.
class CDExampleChildWindow;

// A CDPageCell* is a pointer to a pointer to a page. The extra level lets the page behind a handle
// be exchanged while the handle itself keeps its value. A handle travels as a long, so this scheme
// relies on pointers that fit in 32 bits.
typedef CDPageObject* CDPageCell;
// Because DeletePageCell deletes the page along with the cell, a page passed here belongs to its
// cell from then on. Putting one page into two cells, or deleting it directly, would end in a
// double delete.
CDPageCell* NewPageCell(CDPageObject* page);
void DeletePageCell(CDPageCell* cell);   // deletes the page too
// The cell behind a host's handle; null for one the module did not make or
// that is gone.
CDPageCell* PageCellOf(long handle);
// How many controls show the cell's page (a page shown is never deleted).
void ShowCellCount(CDPageCell* cell, int delta);
// Reads the count that ShowCellCount moves by its delta. Each increase needs a matching decrease
// when a control stops showing the page: a missed one keeps the page undeletable, and an extra one
// lets it go while still on screen.
int CellShownCount(CDPageCell* cell);
// A page of the control's own making: it fits the window until the host
// zooms.
CDPageObject* NewControlPage();

// The single-thread model means that reference counts are changed without interlocked operations,
// so the object has to be used from the apartment that created it. ATL_NO_VTABLE leaves the vtable
// pointer unset while this class's constructor and destructor run, so neither may make virtual
// calls or reach code that does. Work of that kind belongs in FinalConstruct and FinalRelease.
class ATL_NO_VTABLE CDImage : public CComObjectRootEx<CComSingleThreadModel>,
                              public CComCoClass<CDImage, &CLSID_DImage>,
                              public CComControl<CDImage>,
                              public IDispatchImpl<IDImage, &IID_IDImage, &LIBID_IMAGECONTROLLib>,
                              public IPersistStreamInitImpl<CDImage>,
                              public IOleControlImpl<CDImage>,
                              public IOleObjectImpl<CDImage>,
                              public IOleInPlaceActiveObjectImpl<CDImage>,
                              public IViewObjectExImpl<CDImage>,
                              public IOleInPlaceObjectWindowlessImpl<CDImage>,
                              public IConnectionPointContainerImpl<CDImage>,
                              public IPersistStorageImpl<CDImage>,
                              public IQuickActivateImpl<CDImage>,
                              public IDataObjectImpl<CDImage>,
                              public IProvideClassInfo2Impl<&CLSID_DImage, &DIID__IDImageEvents,
                                                            &LIBID_IMAGECONTROLLib>,
                              public IPropertyNotifySinkCP<CDImage>,
                              public IConnectionPointImpl<CDImage, &DIID__IDImageEvents>
{
public:
    // Apart from m_hint, the plain pointers, handles, flags and numbers in the state block have no
    // initialiser in the class, so the constructor has to give each a value. A new member of that
    // sort must be added there too, or it starts with whatever the memory held.
    CDImage();
    ~CDImage();
    // ATL calls this once the complete object exists, so virtual calls and interface queries work
    // here. A failing result makes the creation of the control fail. The protect macro below holds
    // an extra reference meanwhile, so that a temporary AddRef and Release pair cannot bring the
    // count to zero and destroy the half-built object.
    HRESULT FinalConstruct();
    // Runs after the last reference is gone but before the destructor, while virtual calls still
    // work.
    void FinalRelease();

    // The number names the registration script in the module's resources. It has to match the
    // resource file, or registering the control fails.
    DECLARE_REGISTRY_RESOURCEID(102)
    DECLARE_PROTECT_FINAL_CONSTRUCT()

    BEGIN_COM_MAP(CDImage)
        COM_INTERFACE_ENTRY(IDImage)
        COM_INTERFACE_ENTRY(IDispatch)
        COM_INTERFACE_ENTRY(IViewObjectEx)
        COM_INTERFACE_ENTRY2(IViewObject2, IViewObjectEx)
        COM_INTERFACE_ENTRY2(IViewObject, IViewObjectEx)
        COM_INTERFACE_ENTRY(IOleInPlaceObjectWindowless)
        COM_INTERFACE_ENTRY2(IOleInPlaceObject, IOleInPlaceObjectWindowless)
        COM_INTERFACE_ENTRY2(IOleWindow, IOleInPlaceObjectWindowless)
        COM_INTERFACE_ENTRY(IOleInPlaceActiveObject)
        COM_INTERFACE_ENTRY(IOleControl)
        COM_INTERFACE_ENTRY(IOleObject)
        COM_INTERFACE_ENTRY(IPersistStreamInit)
        COM_INTERFACE_ENTRY2(IPersist, IPersistStreamInit)
        COM_INTERFACE_ENTRY(IConnectionPointContainer)
        COM_INTERFACE_ENTRY(IPersistStorage)
        COM_INTERFACE_ENTRY(IQuickActivate)
        COM_INTERFACE_ENTRY(IDataObject)
        COM_INTERFACE_ENTRY(IProvideClassInfo)
        COM_INTERFACE_ENTRY(IProvideClassInfo2)
    END_COM_MAP()

    BEGIN_PROP_MAP(CDImage)
        PROP_DATA_ENTRY("_cx", m_sizeExtent.cx, VT_UI4)
        PROP_DATA_ENTRY("_cy", m_sizeExtent.cy, VT_UI4)
    END_PROP_MAP()

    BEGIN_CONNECTION_POINT_MAP(CDImage)
        CONNECTION_POINT_ENTRY(IID_IPropertyNotifySink)
        CONNECTION_POINT_ENTRY(DIID__IDImageEvents)
    END_CONNECTION_POINT_MAP()

    BEGIN_MSG_MAP(CDImage)
        CHAIN_MSG_MAP(CComControl<CDImage>)
        MESSAGE_HANDLER(WM_CREATE, OnCreate)
        MESSAGE_HANDLER(WM_LBUTTONDOWN, OnLButtonDown)
        MESSAGE_HANDLER(WM_LBUTTONUP, OnLButtonUp)
        MESSAGE_HANDLER(WM_MOUSEMOVE, OnMouseMove)
        MESSAGE_HANDLER(WM_LBUTTONDBLCLK, OnLButtonDblClk)
        MESSAGE_HANDLER(WM_INITMENUPOPUP, OnInitMenuPopup)
        MESSAGE_HANDLER(WM_RBUTTONUP, OnRButtonUp)
        MESSAGE_HANDLER(WM_DROPFILES, OnDropFiles)
        MESSAGE_HANDLER(WM_VSCROLL, OnScroll)
        MESSAGE_HANDLER(WM_HSCROLL, OnScroll)
        MESSAGE_HANDLER(WM_SIZE, OnSize)
        MESSAGE_HANDLER(WM_CHAR, OnChar)
        MESSAGE_HANDLER(WM_TIMER, OnTimer)
        MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBkgnd)
        MESSAGE_RANGE_HANDLER(ID_PEN_0, ID_PEN_KEEP2, OnPenWidth)
        MESSAGE_RANGE_HANDLER(ID_ZOOM_1_32, ID_ZOOM_32, OnZoomPreset)
        MESSAGE_HANDLER(ID_ZOOM_FIT, OnZoomPreset)
        MESSAGE_HANDLER(ID_ZOOM_IN, OnZoomIn)
        MESSAGE_HANDLER(ID_ZOOM_OUT, OnZoomOut)
        MESSAGE_HANDLER(ID_FLATTEN_PAGE, OnFlattenPage)
        MESSAGE_HANDLER(ID_FLATTEN_SELECTION, OnFlattenSelection)
        MESSAGE_HANDLER(ID_PROPERTIES, OnProperties)
        MESSAGE_RANGE_HANDLER(ID_TOOL_SELECT, ID_TOOL_LASSO, OnTool)
        MESSAGE_RANGE_HANDLER(ID_EDIT_HOST, ID_EDIT_SELECTNONE, OnEdit)
        MESSAGE_RANGE_HANDLER(ID_CLIP_COPY, ID_CLIP_PASTE, OnEdit)
        MESSAGE_RANGE_HANDLER(ID_EFFECT_FIRST, ID_EFFECT_LAST, OnEffect)
        MESSAGE_RANGE_HANDLER(ID_FLIP_H, ID_FLIP_V, OnEffect)
        MESSAGE_RANGE_HANDLER(ID_BRING_TO_FRONT, ID_SEND_TO_BACK, OnZOrder)
        MESSAGE_HANDLER(WM_SETCURSOR, OnSetCursor)
        COMMAND_HANDLER(kEditorId, EN_MAXTEXT, OnEditorMaxText)
        MESSAGE_HANDLER(ID_RESIZE, OnResize)
        MESSAGE_RANGE_HANDLER(ID_ROTATE, ID_ROTATE_RIGHT, OnRotate)
        MESSAGE_HANDLER(ID_CROP, OnCrop)
        MESSAGE_RANGE_HANDLER(ID_ALIGN_LEFT, ID_DISTRIBUTE_V, OnArrange)
        MESSAGE_RANGE_HANDLER(ID_CENTRE_H, ID_CENTRE_V, OnArrange)
        MESSAGE_HANDLER(WM_DIMAGE_NOTIFY, OnNotifyForward)
        DEFAULT_REFLECTION_HANDLER()
    END_MSG_MAP()

    HRESULT OnDraw(ATL_DRAWINFO& di) override;

    // IDImage
    STDMETHOD(get_Height)(long* pVal) override;
    // The signatures from here on have to match IDImage exactly, and override turns a mismatch
    // into a compile error. Scripted calls come through IDispatchImpl, which decodes arguments
    // from the type library, so a changed parameter must be changed in the interface definition as
    // well.
    STDMETHOD(get_Width)(long* pVal) override;
    STDMETHOD(get_IsImageValid)(long* pVal) override;
    // By COM's rules the caller owns what comes back in the VARIANT and releases it with
    // VariantClear.
    STDMETHOD(get_ViewRegion)(VARIANT* pVal) override;
    STDMETHOD(put_ViewRegion)(VARIANT newVal) override;
    STDMETHOD(get_IsModified)(long* pVal) override;
    // An OLE_COLOR is not necessarily an RGB value: with the top byte 0x80 it names a system
    // colour, so 0x80000005 means the window background. It has to go through OleTranslateColor
    // before GDI can use it as a COLORREF.
    STDMETHOD(GetThumbnail)(long width, long height, OLE_COLOR background, VARIANT* dib) override;
    STDMETHOD(AddImageFromFile)(BSTR filename) override;
    STDMETHOD(AddImage)() override;
    STDMETHOD(GetThumbnailAsDDB)(long width, long height, OLE_COLOR background, long* bitmap) override;
    STDMETHOD(SelectTool)(long tool) override;
    STDMETHOD(GetTool)(long* tool) override;
    STDMETHOD(AddText)(BSTR text, long placeholder) override;
    // The value is a cell handle from the host and goes through PageCellOf, whose null answer
    // marks a handle that must not be followed. Open text has to be written back with EndEditing
    // while the old page is still current, since afterwards it would have no page to return to.
    STDMETHOD(SetPage)(long pageData) override;
    STDMETHOD(AllocatePage)(long* newPage) override;
    // A page that some control still shows is not deleted, which is what the shown count on its
    // cell is for. Deleting it regardless would leave that control's m_cell dangling.
    STDMETHOD(DeletePage)(long page) override;
    STDMETHOD(ConvertToDisplayPage)(VARIANT* gems, long nGems, long* pPage) override;
    STDMETHOD(DrawPage)(long pPage, long hDC, long left, long top, long right, long bottom,
                        long* bbLeft, long* bbTop, long* bbRight, long* bbBottom) override;
    STDMETHOD(ConvertToFilePage)(long page, long flatten, long horizDPI, long vertDPI, long* nGems,
                                 VARIANT* gems) override;
    STDMETHOD(GetZoomRect)(long left, long top, long right, long bottom, long* zLeft, long* zTop,
                           long* zRight, long* zBottom) override;
    STDMETHOD(SetOffset)(double dX, double dY) override;
    STDMETHOD(RefreshImage)(long bErase) override;
    STDMETHOD(BuildMenu)(long lAppNum, long lReserved, long* pCompositeMenu, long bAdvanced) override;
    STDMETHOD(PrintCurrentPage)(long hDC, long left, long top, long right, long bottom,
                                long inverted) override;
    STDMETHOD(get_MouseLocX)(long* pVal) override;
    STDMETHOD(get_MouseLocY)(long* pVal) override;
    STDMETHOD(OpenBMP)(BSTR filename, long* pPage) override;
    STDMETHOD(GetThumbnailAndMask)(long width, long height, OLE_COLOR background, VARIANT* dib,
                                   VARIANT* mask) override;
    STDMETHOD(get_ToolBarButtonCount)(long* pVal) override;
    STDMETHOD(GetTBImgSize)(long* cx, long* cy) override;
    STDMETHOD(GetTBBttnSize)(long* cx, long* cy) override;
    STDMETHOD(GetTBBMPs)(long* hBMP, long* hHotBMP, long* hDisBMP) override;
    STDMETHOD(get_TBItemID)(long lIndex, long* pVal) override;
    // EditEnabled gives three answers, so its result cannot be used as a plain condition: -1, for
    // an identifier that is no edit command, would count as true. Compare it with 0 or 1
    // explicitly.
    STDMETHOD(UpdateCmdUI)(long lID, long* bEnable, long* bCheck, long* bUseCheck,
                           long* bUseEnable) override;
    // The string is allocated for the caller, who frees it with SysFreeString under COM's rules
    // for out parameters. GetZoomString follows the same rule.
    STDMETHOD(GetIDString)(int nID, BSTR* String) override;
    STDMETHOD(GetZoomString)(BSTR* String) override;
    STDMETHOD(GetPage)(long* pageData) override;
    // The outcome has two channels, the HRESULT and errorCode, so a caller has to look at both.
    STDMETHOD(ReplacePlaceholder)(long placeholder, long pageData, long* errorCode) override;
    STDMETHOD(SetPageSize)(long width, long height) override;
    // The Set and Get pairs for text font, text colour, vector colour, vector style, arrow style
    // and text shadow share one shape: currentSelection first, then valid, then the values. The
    // getter returns the same list through pointers, so a field added to one side needs its
    // partner on the other.
    STDMETHOD(SetTextFont)(long currentSelection, long valid, long pointSize, long width,
                           long escapement, long orientation, long weight, long italic,
                           long underline, long strikeOut, long charSet, long outPrecision,
                           long clipPrecision, long quality, long pitchAndFamily,
                           BSTR faceName) override;
    STDMETHOD(GetTextFont)(long currentSelection, long* valid, long* pointSize, long* width,
                           long* escapement, long* orientation, long* weight, long* italic,
                           long* underline, long* strikeOut, long* charSet, long* outPrecision,
                           long* clipPrecision, long* quality, long* pitchAndFamily,
                           BSTR* faceName) override;
    STDMETHOD(SetTextColor)(long currentSelection, long valid, long transparent, long backColor,
                            long foreColor, long align) override;
    STDMETHOD(GetTextColor)(long currentSelection, long* valid, long* transparent, long* backColor,
                            long* foreColor, long* align) override;
    STDMETHOD(SetVectorColor)(long currentSelection, long valid, long filled, long fillColor,
                              long borderColor) override;
    STDMETHOD(GetVectorColor)(long currentSelection, long* valid, long* filled, long* fillColor,
                              long* borderColor) override;
    STDMETHOD(SetVectorStyle)(long currentSelection, long valid, long penWidth, long penStyle,
                              long brushStyle, long hashPattern) override;
    STDMETHOD(GetVectorStyle)(long currentSelection, long* valid, long* penWidth, long* penStyle,
                              long* brushStyle, long* hashPattern) override;
    // The four arguments have the same order and types as those of RunEffect. Since all are longs,
    // the compiler does not notice two that have been swapped.
    STDMETHOD(Transform)(long operation, long showPreview, long param, long pushUndo) override;
    STDMETHOD(InsertImage)(long pBitmap, long minPageWidth, long minPageHeight) override;
    STDMETHOD(IsUndoAvailable)(long* time, long* undo) override;
    STDMETHOD(UndoLast)() override;
    STDMETHOD(LoadFromDIB)(long hDIB) override;
    STDMETHOD(SaveToDIB)(long horizDPI, long vertDPI, long* hDIB) override;
    STDMETHOD(GetIsFieldPresent)(long fieldID, long* isPresent) override;
    STDMETHOD(GetFieldSize)(long fieldID, long* pointSize, long* width, long* escapement,
                            long* orientation, long* weight, long* italic, long* underline,
                            long* strikeOut, long* charSet, long* outPrecision,
                            long* clipPrecision, long* quality, long* pitchAndFamily,
                            BSTR* faceName, long* clipLeft, long* clipTop, long* clipRight,
                            long* clipBottom, long* isPresent) override;
    STDMETHOD(SetFieldValue)(long fieldID, BSTR value, long* succeeded) override;
    STDMETHOD(SetGrayScaleMode)(long status) override;
    STDMETHOD(SetPaintProperties)(long effect, long brushWidth, long brushHeight, long brushShape,
                                  VARIANT params) override;
    STDMETHOD(GetPaintProperties)(long* effect, long* brushWidth, long* brushHeight,
                                  long* brushShape, VARIANT* params) override;
    STDMETHOD(GetDPI)(long page, long* horizDPI, long* vertDPI) override;
    STDMETHOD(GetBitDepth)(long page, long* bitDepth, long* grayScale) override;
    STDMETHOD(SetArrowStyle)(long currentSelection, long valid, long startLength, long startWidth,
                             long startStyle, long endLength, long endWidth, long endStyle) override;
    STDMETHOD(GetArrowStyle)(long currentSelection, long* valid, long* startLength,
                             long* startWidth, long* startStyle, long* endLength, long* endWidth,
                             long* endStyle) override;
    STDMETHOD(BuildAccelTable)(long hOldAT, long* pNewAccel) override;
    STDMETHOD(SetTextShadowArt)(long currentSelection, long valid, long textArt, long shadow,
                                long distance, long direction, long color, long intensity) override;
    STDMETHOD(GetTextShadowArt)(long currentSelection, long* valid, long* textArt, long* shadow,
                                long* distance, long* direction, long* color,
                                long* intensity) override;
    STDMETHOD(ShowRedEyeDialog)(long stage) override;
    STDMETHOD(IsSingleImage)(long* pVal) override;
    STDMETHOD(SetApplicationNumber)(long number) override;
    STDMETHOD(ReplaceImageFromFile)(BSTR bsFilename, long bHide) override;
    // The name arrives as UTF-16 while m_iniFile holds narrow characters, so it has to be
    // converted, and a character outside the code page does not survive that.
    STDMETHOD(SetIniFilename)(BSTR filename) override;
    STDMETHOD(GetFirstSelectedBitmap)(long bOnlyHidden, long* position) override;
    STDMETHOD(SelectBitmap)(long position, long* bSelected) override;
    STDMETHOD(GetNumberBitmaps)(long* count) override;
    // Sets where notifications go: NotifyTarget prefers this window and falls back to the parent.
    STDMETHOD(SetMessageWnd)(long hWnd) override;
    // The four switches have counterparts in m_readOnly, m_undoOff, m_selectOff and
    // m_drawSelectOff. The last three members are phrased as "off", the opposite sense to their
    // parameters, so take care with the polarity when changing either side.
    STDMETHOD(SetEditMode)(long bReadOnly, long bUndo, long bSelect, long bDrawSelect) override;
    STDMETHOD(MakeCalendar)(long imageData, long year, long bAllMonths, long month, OLE_COLOR text,
                            OLE_COLOR border, long size, long shadowDist, OLE_COLOR shadowColor,
                            long* errorCode) override;
    STDMETHOD(ConvertToGrayscale)(long bJustSelection) override;
    STDMETHOD(CenterSelection)(long bHoriz, long bVert, long bResetTextSize, long newWidth) override;
    STDMETHOD(get_IsZoomed)(long* pVal) override;
    STDMETHOD(IsCmdID)(long lCmdID, long* pbIsCmd) override;
    STDMETHOD(IsPortrait)(long* pVal) override;
    STDMETHOD(SetPageProjectType)(long pageType, long projectType) override;
    STDMETHOD(GetPageProjectType)(long* pageType, long* projectType) override;
    STDMETHOD(InsertBlankBitmap)(long bOnlyIfPageBlank) override;

    // Operations other parts of the control use.
    CDPageObject* Page() const { return *m_cell; }
    void Refresh(BOOL erase);
    void DoSelectTool(long tool);
    void SetZoom(long id, double zoom);
    void ZoomStep(int direction);
    void Layout();
    bool ClampScroll(LONG x, LONG y, const RECT& view);
    void UpdateScrollBars();
    // A mouse message packs client x into the low word of lParam and y into the high word, so
    // 0x00640032 is x 50, y 100. Both words are signed: during a captured drag past the left edge,
    // x may arrive as 0xFFFB, which is -5 and not 65531.
    POINT PagePoint(LPARAM lParam) const;
    bool FillMouseState(WPARAM wParam, LPARAM lParam);
    void ReleaseMouseDC();
    // Undo wrappers: the host hears (4, 0, 0) before every snapshot.
    void PushStep();
    // Snapshots go through these wrappers and not straight to m_undo, or the host would miss its
    // notice. That notice is message 2929 with wParam 4 << 16, which is 0x00040000, and lParam 0.
    void PushProvisional();
    void DropStep();
    // Posts 2929 with wParam (code << 16) | sub-code to the message window,
    // else to the parent; nothing without a window.
    void Notify(WORD code, WORD subCode, LPARAM lParam);
    // Gives null when there is no window to tell, and Notify then posts nothing. Because
    // notifications are posted, the caller goes on before the host has reacted, so an lParam must
    // not point at data that dies with the calling function.
    HWND NotifyTarget() const;
    // Ends an open text editing (its text is written back) before the page
    // changes identity.
    void EndEditing();
    // Ends a gesture in progress or pending without applying it.
    void CancelGesture();
    // Returns a reference to the live member, so the values change under the caller at the next
    // layout. Copy the rectangle if it has to outlast one; the same holds for PageDeviceRect.
    const RECT& VisibleRect() const { return m_visible; }
    const RECT& PageDeviceRect() const { return m_pageDevice; }
    void SetMapper();

    // The dialogs and effects (imagecontrol/ui/control).
    void ShowPropertySheet(int startPage);
    void ShowResizeDialog();
    // The effect commands, 40355 and 40357 in their two stages.
    void EffectCommand(UINT id, LPARAM lParam);
    // S_OK also when the user refused or cancelled; the library's or the
    // preview component's failure otherwise.
    HRESULT RunEffect(long effect, long showPreview, long param, long pushUndo);
    // The HRESULT and accepted answer different questions: whether the preview worked, and whether
    // the user agreed to it. Success alone is therefore no reason to apply the effect. The value
    // is passed by reference, so the preview can hand back a changed setting.
    HRESULT ShowPreview(long effect, const RECT* area, VARIANT& value, bool& accepted);
    void ShowHint();
    void HideHint();
    void FreeHint();
    // The class is only forward declared here, so the object has to be deleted in a source file
    // that includes its definition. Deleting an incomplete type would skip its destructor.
    CDExampleChildWindow* m_hint = nullptr;

    // Message handlers
    LRESULT OnCreate(UINT, WPARAM, LPARAM, BOOL&);
    // ATL tries the map's entries in order and CComControl's map is chained first, so a message
    // the base class handles does not get to these handlers unless the base passes it on. WM_PAINT
    // takes that path and comes back as a call to OnDraw.
    LRESULT OnLButtonDown(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnLButtonUp(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnMouseMove(UINT, WPARAM, LPARAM, BOOL&);
    // Windows reports a double click as down, up, double click, up. The first press has thus
    // already run through a whole gesture, and the second press arrives here instead of at
    // OnLButtonDown. EndGesture is told of the difference through its flag.
    LRESULT OnLButtonDblClk(UINT, WPARAM, LPARAM, BOOL&);
    // Windows sends this just before a popup opens, so item states can be worked out at that
    // moment and need not be kept current in between.
    LRESULT OnInitMenuPopup(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnRButtonUp(UINT, WPARAM, LPARAM, BOOL&);
    // wParam is an HDROP, whose memory is released with DragFinish. The message comes only to a
    // window registered through DragAcceptFiles.
    LRESULT OnDropFiles(UINT, WPARAM, LPARAM, BOOL&);
    // Serves both scroll bars, so the message number decides the axis. The thumb position in
    // wParam has just 16 bits; on a range beyond that, GetScrollInfo gives the full position.
    LRESULT OnScroll(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnSize(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnChar(UINT, WPARAM, LPARAM, BOOL&);
    // ATL sets the handled flag to TRUE before calling a handler and this one leaves it so, which
    // means that timer messages end here without default processing.
    LRESULT OnTimer(UINT, WPARAM, LPARAM, BOOL&) { return 0; }
    // The non-zero result tells Windows that the background is done, so nothing is cleared before
    // painting and the control does not flicker. In return, drawing must cover the whole client
    // area, or old pixels stay visible in the gaps.
    LRESULT OnEraseBkgnd(UINT, WPARAM, LPARAM, BOOL&) { return 1; }
    LRESULT OnPenWidth(UINT, WPARAM, LPARAM, BOOL&);
    // Registered for the preset range and for ID_ZOOM_FIT, so the message number has to tell them
    // apart: the fit has no fixed factor, as it depends on the window. The presets 40200 to 40210
    // lie between 0x8000 and 0xBFFF, the range Windows leaves to applications, so they cannot be
    // mistaken for system messages.
    LRESULT OnZoomPreset(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnZoomIn(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnZoomOut(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnFlattenPage(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnFlattenSelection(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnProperties(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnTool(UINT, WPARAM, LPARAM, BOOL&);
    // Takes two separate ranges, the edit commands and the clipboard commands. An identifier added
    // outside both needs its own entry in the map.
    LRESULT OnEdit(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnEffect(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnZOrder(UINT, WPARAM, LPARAM, BOOL&);
    // The low word of lParam is the hit-test code. Over borders and scroll bars the message has to
    // be passed on as unhandled for Windows to show its own cursors there.
    LRESULT OnSetCursor(UINT, WPARAM, LPARAM, BOOL&);
    // EN_MAXTEXT comes from the edit control when typed or pasted text exceeded its limit and was
    // cut short. It arrives by way of WM_COMMAND, hence the different parameters: notification
    // code, control identifier and window.
    LRESULT OnEditorMaxText(WORD, WORD, HWND, BOOL&);
    LRESULT OnResize(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnRotate(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnCrop(UINT, WPARAM, LPARAM, BOOL&);
    // Covers aligning and distributing as well as the separate centring range, again told apart by
    // the message number.
    LRESULT OnArrange(UINT, WPARAM, LPARAM, BOOL&);
    // Handles a notification message that arrives at the control's own window, whereas Notify
    // sends them outwards.
    LRESULT OnNotifyForward(UINT, WPARAM, LPARAM, BOOL&);

    // Edit commands and their enabling (also answered through UpdateCmdUI).
    void EditDelete();
    void CopyOrCut(bool cut);
    void Paste();
    void FreeCopyBuffer();
    // -1 when the identifier is not an edit command, else 0 or 1.
    int EditEnabled(long id) const;
    POINT PastePosition(const RECT& r) const;

    // State (public for the parts of the control in other files).
    CDPageCell* m_cell;
    // Separates a page of the control's own making from one that belongs to the host. Page()
    // dereferences m_cell without a test, so a live cell has to be in place whenever the page may
    // be asked for; when pages change, the new cell goes in before the old one is deleted.
    bool m_ownsPage;
    long m_tool;
    CDObject* m_tracker;
    CDObject* m_sticky;
    bool m_trackerPushed;        // the gesture pushed an undo step
    CDMouseState m_mouse;
    CDMergeState m_attr;
    // These three together hold one window message: its number, wParam and lParam. As commands are
    // themselves messages, one can be kept in this form. Set and clear them as a group, or one
    // command would run with another's parameters.
    UINT m_deferId;
    WPARAM m_deferW;
    LPARAM m_deferL;
    POINT m_mouseLoc;
    RECT m_client;
    RECT m_view;
    RECT m_visible;
    RECT m_pageDevice;
    // GDI will not delete a bitmap that is still selected into a device context. Releasing the
    // buffer therefore means selecting m_backOld back first, then deleting m_backBitmap and the
    // context.
    HDC m_backDC;
    HBITMAP m_backBitmap;
    HGDIOBJ m_backOld;
    HMENU m_menus[7];            // 217, 201, 219, 216, 203, 221, 218
    CDToolbarSet m_toolbars[3];
    // While an editing is open, the newest text is in the editor and not yet in the page. Code
    // that needs the page's current text has to call EndEditing first.
    CDInPlaceEdit m_editor;
    // The vector holds raw pointers, so clearing it does not delete the objects. Empty it through
    // FreeCopyBuffer.
    std::vector<CDObject*> m_copyBuffer;
    CDUndoStack m_undo;
    HWND m_messageWnd;
    bool m_readOnly, m_undoOff, m_selectOff, m_drawSelectOff;
    long m_appNumber;
    long m_grayscale;
    bool m_printing;
    // Room for 259 bytes and the terminating zero. In a double-byte code page that can mean fewer
    // characters.
    char m_iniFile[MAX_PATH];

    // The identifiers are not in index order, so a slot has to be looked up and cannot be
    // calculated: 203 is in slot 4 and 201 in slot 1.
    HMENU Menu(UINT id) const;
    const CDToolbarSet* CurrentToolbar() const;
    CDObject* MakeTool(long tool) const;
    void EndGesture(bool doubleClick);
    void FreeBackBuffer();
    // Attribute family helpers
    HRESULT SetFamily(long currentSelection, CDAttributeRecord& record);
    // Unlike SetFamily it returns no HRESULT, so whatever could not be supplied has to show in the
    // record itself.
    void GetFamily(long currentSelection, CDAttributeRecord& record);
};

// Zoom factors of the presets 40200-40210.
double ZoomOfPreset(long id);
// The fit rule: the page (width x height) fitted into the rectangle.
RECT FitPageInto(const RECT& r, LONG pageWidth, LONG pageHeight);
