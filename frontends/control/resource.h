// Resources of the page and thumbnail control.
#define IDS_PROJNAME 100
#define IDB_QUIRECONTROL 101
#define IDR_QUIRECONTROL 102
