// Resource identifiers of the tool managers: each manager's menu,
// accelerators and toolbar (with its bitmap) share one number; the cursors
// shown while a tool holds the mouse.  The commands are the toolbar's
// (ToolBarRes.h).
#ifndef QUIRE_TOOLMANAGERSRES_H
#define QUIRE_TOOLMANAGERSRES_H

#define IDR_FREEHAND_TOOL        163
#define IDR_ARROW_TOOL           165
#define IDR_RUBBERSTAMP_TOOL     166

#define IDC_FREEHAND_TOOL        143
#define IDC_RUBBERSTAMP_TOOL     192

#endif // QUIRE_TOOLMANAGERSRES_H
