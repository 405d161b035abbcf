// Identifiers of the toolbar test's own resources: a frame toolbar with two
// separators, one without any, and the toolbars of six test managers.
#ifndef QUIRE_TOOLBAR_TEST_IDS_H
#define QUIRE_TOOLBAR_TEST_IDS_H

#define IDR_TEST_FRAME   500   // A B | C D | E
#define IDR_TEST_PAIR    501   // A B
#define IDR_TOOLS_XY     510   // X | Y
#define IDR_TOOLS_X      511   // X
#define IDR_TOOLS_OWN    512   // A
#define IDR_TOOLS_FAR    513   // | | | Z
#define IDR_TOOLS_FRONT  514   // W
#define IDR_TOOLS_DRAW   515   // freehand | arrow (commands of the palette)

#define ID_TEST_A        41001
#define ID_TEST_B        41002
#define ID_TEST_C        41003
#define ID_TEST_D        41004
#define ID_TEST_E        41005
#define ID_TEST_X        41101
#define ID_TEST_Y        41102
#define ID_TEST_Z        41103
#define ID_TEST_W        41104

#endif
