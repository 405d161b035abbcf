/* Resource numbers the server uses for its registration script and an error text. */
#define IDR_CALC 102
#define IDS_NOTEXT 200
