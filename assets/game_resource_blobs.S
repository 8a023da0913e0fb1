// The bytes of the embedded assets for the Linux build. Bitmaps skip the
// 14-byte file header, which a Windows bitmap resource does not keep either.
#define BMP_FILE_HEADER_SIZE 14

#define BLOB(symbol, file, skip) \
    .globl symbol, symbol##End;  \
    .balign 16;                  \
symbol:                          \
    .incbin file, skip;          \
symbol##End:

    .section .rodata
BLOB(g_resourceBack, "back.bmp", BMP_FILE_HEADER_SIZE)
BLOB(g_resourceBack2, "back2.bmp", BMP_FILE_HEADER_SIZE)
BLOB(g_resourceBlack, "black.bmp", BMP_FILE_HEADER_SIZE)
BLOB(g_resourceTalvek, "talvek.bmp", BMP_FILE_HEADER_SIZE)
BLOB(g_resourceLandingWave, "landing.wav", 0)
BLOB(g_resourceManifest, "app.manifest", 0)

    .section .note.GNU-stack, "", @progbits
