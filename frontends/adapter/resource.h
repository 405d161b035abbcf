// Resources of the document adapter.
#define IDS_PROJNAME 100
#define IDR_DDOCFILE 101
