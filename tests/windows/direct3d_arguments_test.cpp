// Every argument the game gives the real Direct3D 9 and D3DX, under Wine:
// the device's presentation parameters, type and behaviour flags, the retry
// with software vertex processing and the exit when that is refused too,
// each texture's creation arguments and what D3DX made of them, the sprite
// batch's transform, the calls and states of a frame in their order, and the
// reset of a lost device; the error codes of wrong D3DX calls; and the line
// and message box of a start-up failure. The game links unchanged; the
// recording decorators (d3d_recording.cpp, d3dx_recording.cpp) stand in for
// the import libraries. Built over each D3DX: over ours, its own calls into
// Direct3D 9 are checked too (the textures it creates, the states and draws
// of its batch, its state blocks across a reset, a batch fuller than it
// holds, texture arguments the game does not give).
#include "check_harness.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "assets/sprite_sheet_layout.h"
#include "d3d_recording.h"
#include "d3dx_under_test.h"
#include "graphics/frame_composition.h"
#include "graphics/graphics_device.h"
#include "message_box_recording.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int);

namespace {

constexpr UINT kSdkVersion = 32;
constexpr D3DCOLOR kOpaqueBlack = 0xFF000000;
constexpr D3DCOLOR kUnmodulated = 0xFFFFFFFF;
constexpr D3DCOLOR kPlayerColorKey = D3DCOLOR_ARGB(0xFF, kKeyColour.r, kKeyColour.g, kKeyColour.b);
constexpr int kExitStartupFailure = 1;
constexpr int kDrawsPerFrame = 6;  // background, player, four mask strips
constexpr float kPlayerScreenY = 368.0f;
constexpr LONG kPlayerCell = 64;
constexpr unsigned kStandardErrorBytes = 4096;  // more than a start-up failure says

char g_emptyCommandLine[] = "";

std::vector<D3DCallRecord> Calls(D3DCall call) {
    std::vector<D3DCallRecord> found;
    for (int i = 0; i < D3DCallCount(); ++i)
        if (D3DCallLog()[i].call == call) found.push_back(D3DCallLog()[i]);
    return found;
}

// The window the game makes, and anything Wine posts to it while the device
// goes full screen, before the log is cleared.
void OpenGameWindow() {
    g_hInstance = GetModuleHandleA(nullptr);
    RegisterMainWindowClass();
    g_hWnd = CreateMainWindow();
}

void PumpMessages() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

// Releases what the game never releases itself, then the device, then the
// window. The window procedure ends the process on WM_DESTROY, so the window
// is handed to the default procedure first.
void CloseGame() {
    IDirect3DTexture9** textures[] = {&g_texBack, &g_texBack2, &g_texBlack, &g_texPlayer};
    for (IDirect3DTexture9** texture : textures) {
        if (*texture) (*texture)->Release();
        *texture = nullptr;
    }
    if (g_sprite) g_sprite->Release();
    g_sprite = nullptr;
    ReleaseGraphics();
    SetWindowLongPtrA(g_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(DefWindowProcA));
    DestroyWindow(g_hWnd);
    g_hWnd = nullptr;
    UnregisterClassA("MainWindow", g_hInstance);
    PumpMessages();
    RefuseNextCreateDevices(0);
    ClearD3DCallLog();
}

// Direct3D writes what it chose back into the parameters it was given: Wine
// names the focus window as the device window. So a later call (Reset) may
// pass the game's window there, where the game itself left none.
void CheckPresentParams(const D3DPRESENT_PARAMETERS& p, HWND filledInWindow = nullptr) {
    CHECK(p.BackBufferWidth == 640);
    CHECK(p.BackBufferHeight == 480);
    CHECK(p.BackBufferFormat == D3DFMT_X8R8G8B8);
    CHECK(p.BackBufferCount == 1);
    CHECK(p.MultiSampleType == D3DMULTISAMPLE_NONE);
    CHECK(p.MultiSampleQuality == 0);
    CHECK(p.SwapEffect == D3DSWAPEFFECT_DISCARD);
    CHECK(p.hDeviceWindow == nullptr || p.hDeviceWindow == filledInWindow);
    CHECK(p.Windowed == FALSE);
    CHECK(p.EnableAutoDepthStencil == FALSE);
    CHECK(p.AutoDepthStencilFormat == D3DFMT_UNKNOWN);
    CHECK(p.Flags == 0);
    CHECK(p.FullScreen_RefreshRateInHz == 60);
    CHECK(p.PresentationInterval == D3DPRESENT_INTERVAL_DEFAULT);
}

}  // namespace

// How many CreateDevice calls are refused, and what the game does then.
struct DeviceRefusalCase {
    int refused;
    int expectedAttempts;
    bool expectedUp;
};
constexpr DeviceRefusalCase kDeviceRefusalCases[] = {
    {0, 1, true},   // hardware vertex processing granted at once
    {1, 2, true},   // refused: software vertex processing, once
    {2, 2, false},  // both refused: no device, no textures
};

CHECK_CASE(DeviceCreationRetriesWithSoftwareVertexProcessingOnce) {
    for (const DeviceRefusalCase& c : kDeviceRefusalCases) {
        OpenGameWindow();
        PumpMessages();
        ClearD3DCallLog();
        RefuseNextCreateDevices(c.refused);
        CHECK(InitGraphics() == c.expectedUp);
        const std::vector<D3DCallRecord> attempts = Calls(D3DCall::CreateDevice);
        CHECK(static_cast<int>(attempts.size()) == c.expectedAttempts);
        const DWORD flags[] = {D3DCREATE_HARDWARE_VERTEXPROCESSING, D3DCREATE_SOFTWARE_VERTEXPROCESSING};
        for (size_t i = 0; i < attempts.size() && i < 2; ++i) {
            CHECK(attempts[i].behaviorFlags == flags[i]);
            CHECK(attempts[i].adapter == D3DADAPTER_DEFAULT);
            CHECK(attempts[i].deviceType == D3DDEVTYPE_HAL);
            CHECK(attempts[i].focusWindow == g_hWnd);
            CheckPresentParams(attempts[i].presentParams);
        }
        CHECK(Calls(D3DCall::CreateTexture).size() == (c.expectedUp ? 4u : 0u));
        CHECK((g_device != nullptr) == c.expectedUp);
        // Without a device, the Direct3D object is kept, not released.
        CHECK(g_d3d != nullptr);
        CHECK(Calls(D3DCall::Direct3DRelease).empty());
        CloseGame();
    }
}

// What the process writes on standard error while `run` runs.
template <typename Run>
std::string StandardErrorOf(Run run) {
    int pipe[2];
    if (_pipe(pipe, kStandardErrorBytes, _O_BINARY) != 0) return "(no pipe)";
    std::fflush(stderr);
    const int saved = _dup(_fileno(stderr));
    _dup2(pipe[1], _fileno(stderr));
    run();
    std::fflush(stderr);
    _dup2(saved, _fileno(stderr));
    _close(saved);
    _close(pipe[1]);
    std::string written;
    char chunk[256];
    for (int got; (got = _read(pipe[0], chunk, sizeof chunk)) > 0;) written.append(chunk, static_cast<size_t>(got));
    _close(pipe[0]);
    return written;
}

// No Direct3D, or both devices refused: exit code 1, and the line on
// standard error is in a message box too (the replaced MessageBoxA answers it
// at once), an error box of the game's name, above everything, owned by no
// window. The refusals leave no error, so the line borrows no reason from the
// calls that went well before them (Wine's Direct3DCreate9 leaves "Invalid
// window handle." behind when it succeeds).
CHECK_CASE(GraphicsFailuresEndStartupWithOneLineAndABox) {
    struct Case {
        const char* name;
        void (*arrange)();
        size_t deviceAttempts;
        const char* line;
    };
    const Case cases[] = {
        {"no Direct3D", [] { RefuseNextDirect3DCreate(); }, 0, "sprite-demo: cannot start the graphics\n"},
        {"both devices refused", [] { RefuseNextCreateDevices(2); }, 2,
         "sprite-demo: cannot show the game full screen at 640 x 480\n"},
    };
    for (const Case& c : cases) {
        std::printf("  %s\n", c.name);
        ClearD3DCallLog();
        c.arrange();
        const size_t boxesBefore = MessageBoxCalls().size();
        int exitCode = 0;
        const std::string said = StandardErrorOf(
            [&] { exitCode = WinMain(GetModuleHandleA(nullptr), nullptr, g_emptyCommandLine, SW_SHOWDEFAULT); });
        std::printf("  standard error: %s", said.c_str());
        CHECK(exitCode == kExitStartupFailure);
        CHECK(Calls(D3DCall::CreateDevice).size() == c.deviceAttempts);
        CHECK(Calls(D3DCall::CreateTexture).empty());
        CHECK(Calls(D3DCall::CreateSprite).empty());
        CHECK(said == c.line);
        REQUIRE(MessageBoxCalls().size() == boxesBefore + 1);
        const MessageBoxCall& box = MessageBoxCalls().back();
        CHECK(box.text + "\n" == said);
        CHECK(box.caption == "sprite-demo");
        CHECK(box.owner == nullptr);
        CHECK(box.type == (MB_OK | MB_ICONERROR | MB_SETFOREGROUND | MB_TOPMOST));
        CloseGame();
    }
}

// Each texture as the game asks for it, with the bitmap's size. Asked for
// size 0, Windows' D3DX rounds the bitmap's size up to powers of two; Wine's
// keeps the bitmap's own size on a device that takes any size. Either holds
// the image 1:1 from texel (0, 0), which is all the frame relies on.
struct TextureCase {
    const char* resource;
    D3DFORMAT format;
    D3DCOLOR colorKey;
    UINT bitmapWidth;
    UINT bitmapHeight;
};
constexpr TextureCase kTextureCases[] = {
    {"BMP_BACK", D3DFMT_X8R8G8B8, 0, 512, 448},
    {"BMP_BACK2", D3DFMT_X8R8G8B8, 0, 512, 448},
    {"BMP_BLACK", D3DFMT_X8R8G8B8, 0, 512, 480},
    {"BMP_TALVEK", D3DFMT_A8R8G8B8, kPlayerColorKey, 768, 900},
};

UINT PowerOfTwoAtLeast(UINT size) {
    UINT power = 1;
    while (power < size) power *= 2;
    return power;
}

bool MadeSizeHoldsBitmap(UINT made, UINT bitmap) { return made == bitmap || made == PowerOfTwoAtLeast(bitmap); }

CHECK_CASE(DeviceTexturesAndSpriteBatchAsTheGameAsks) {
    OpenGameWindow();
    PumpMessages();
    ClearD3DCallLog();
    REQUIRE(InitGraphics());
    REQUIRE(CreateSpriteBatch());

    const std::vector<D3DCallRecord> created = Calls(D3DCall::Direct3DCreate);
    REQUIRE(created.size() == 1u);
    CHECK(created[0].sdkVersion == kSdkVersion);
    const std::vector<D3DCallRecord> devices = Calls(D3DCall::CreateDevice);
    REQUIRE(devices.size() == 1u);
    CHECK(devices[0].object == g_d3d);
    CHECK(devices[0].behaviorFlags == D3DCREATE_HARDWARE_VERTEXPROCESSING);
    CHECK(SUCCEEDED(devices[0].result));
    CHECK(devices[0].createdObject == g_device);

    const std::vector<D3DCallRecord> textures = Calls(D3DCall::CreateTexture);
    REQUIRE(textures.size() == 4u);
    IDirect3DTexture9* globals[] = {g_texBack, g_texBack2, g_texBlack, g_texPlayer};
    for (size_t i = 0; i < 4; ++i) {
        const TextureCase& want = kTextureCases[i];
        const D3DCallRecord& t = textures[i];
        std::printf("  %s: %u x %u, %u level(s), format %d\n", t.resourceName, t.madeWidth, t.madeHeight,
                    t.madeLevels, static_cast<int>(t.madeFormat));
        CHECK(std::strcmp(t.resourceName, want.resource) == 0);
        CHECK(t.object == g_device);
        CHECK(t.module == nullptr);
        CHECK(t.width == 0 && t.height == 0);
        CHECK(t.mipLevels == 1);
        CHECK(t.usage == 0);
        CHECK(t.format == want.format);
        CHECK(t.pool == D3DPOOL_MANAGED);
        CHECK(t.filter == D3DX_FILTER_NONE);
        CHECK(t.mipFilter == D3DX_DEFAULT);
        CHECK(t.colorKey == want.colorKey);
        CHECK(t.sourceInfo == nullptr && t.palette == nullptr);
        CHECK(SUCCEEDED(t.result));
        CHECK(t.createdObject == globals[i]);
        CHECK(MadeSizeHoldsBitmap(t.madeWidth, want.bitmapWidth));
        CHECK(MadeSizeHoldsBitmap(t.madeHeight, want.bitmapHeight));
        CHECK(t.madeLevels == 1);
        CHECK(t.madeFormat == want.format);
        CHECK(t.madePool == D3DPOOL_MANAGED);
    }

    const std::vector<D3DCallRecord> sprites = Calls(D3DCall::CreateSprite);
    REQUIRE(sprites.size() == 1u);
    CHECK(sprites[0].object == g_device);
    CHECK(sprites[0].createdObject == g_sprite);
    const std::vector<D3DCallRecord> transforms = Calls(D3DCall::SpriteSetTransform);
    REQUIRE(transforms.size() == 1u);
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            CHECK(transforms[0].transform.m[row][column] == (row == column ? 1.0f : 0.0f));

    ClearD3DCallLog();
    ReleaseGraphics();
    const int released = D3DCallCount();
    CHECK(released >= 2);
    if (released >= 2) {
        CHECK(D3DCallLog()[0].call == D3DCall::DeviceRelease);
        CHECK(D3DCallLog()[1].call == D3DCall::Direct3DRelease);
    }
    CHECK(g_device == nullptr && g_d3d == nullptr);
    CloseGame();
}

// One frame's draw: the texture, the source rectangle and the screen spot.
struct ExpectedDraw {
    IDirect3DTexture9** texture;
    RECT source;
    float x;
    float y;
};

void CheckDraw(const D3DCallRecord& draw, const ExpectedDraw& want) {
    CHECK(draw.texture == *want.texture);
    CHECK(draw.hasSourceRect);
    CHECK(std::memcmp(&draw.sourceRectValue, &want.source, sizeof(RECT)) == 0);
    CHECK(draw.center == nullptr);
    CHECK(draw.hasPosition && draw.position.x == want.x && draw.position.y == want.y && draw.position.z == 0.0f);
    CHECK(draw.color == kUnmodulated);
}

// The frame's calls in their order, with each one's arguments; the player's
// draw is checked for its texture, size and floor row (its cell is the
// player's own concern). Frame 30 is the first to show the second background.
CHECK_CASE(EachFrameMakesTheSameCallsInOrder) {
    OpenGameWindow();
    REQUIRE(InitGraphics());
    CreateSpriteBatch();
    PumpMessages();
    const D3DCall kFrame[] = {
        D3DCall::TestCooperativeLevel, D3DCall::Clear, D3DCall::BeginScene, D3DCall::SpriteBegin,
        D3DCall::SetSamplerState, D3DCall::SetSamplerState,
        D3DCall::SpriteDraw, D3DCall::SpriteDraw, D3DCall::SpriteDraw, D3DCall::SpriteDraw, D3DCall::SpriteDraw,
        D3DCall::SpriteDraw, D3DCall::SpriteEnd, D3DCall::EndScene, D3DCall::Present,
    };
    const ExpectedDraw kStrips[] = {
        {&g_texBlack, {0, 0, 64, 480}, 0.0f, 0.0f},
        {&g_texBlack, {0, 0, 64, 480}, 576.0f, 0.0f},
        {&g_texBlack, {0, 0, 640, 16}, 0.0f, 0.0f},
        {&g_texBlack, {0, 0, 640, 464}, 0.0f, 464.0f},
    };
    struct FrameCase {
        int32_t frameCountBefore;
        IDirect3DTexture9** background;
    };
    const FrameCase kFrames[] = {{0, &g_texBack}, {29, &g_texBack2}};
    for (const FrameCase& frame : kFrames) {
        g_frameCount = frame.frameCountBefore;
        ClearD3DCallLog();
        CHECK(RenderFrame());
        PresentFrame();
        const D3DCallRecord* log = D3DCallLog();
        REQUIRE(D3DCallCount() == static_cast<int>(sizeof(kFrame) / sizeof(kFrame[0])));
        for (int i = 0; i < D3DCallCount(); ++i) CHECK(log[i].call == kFrame[i]);

        CHECK(log[1].rectCount == 0 && log[1].rects == nullptr);
        CHECK(log[1].clearFlags == D3DCLEAR_TARGET);
        CHECK(log[1].color == kOpaqueBlack && log[1].z == 1.0f && log[1].stencil == 0);
        CHECK(log[3].spriteFlags == D3DXSPRITE_ALPHABLEND);
        // Texels shown 1:1: point sampling, after Begin has set its own states.
        CHECK(log[4].sampler == 0 && log[4].state == D3DSAMP_MINFILTER && log[4].value == D3DTEXF_POINT);
        CHECK(log[5].sampler == 0 && log[5].state == D3DSAMP_MAGFILTER && log[5].value == D3DTEXF_POINT);

        CheckDraw(log[6], {frame.background, {0, 0, 512, 480}, 64.0f, 32.0f});
        const D3DCallRecord& player = log[7];
        CHECK(player.texture == g_texPlayer);
        CHECK(player.sourceRectValue.right - player.sourceRectValue.left == kPlayerCell);
        CHECK(player.sourceRectValue.bottom - player.sourceRectValue.top == kPlayerCell);
        CHECK(player.position.y == kPlayerScreenY && player.color == kUnmodulated && player.center == nullptr);
        for (int s = 0; s < 4; ++s) CheckDraw(log[8 + s], kStrips[s]);

        const D3DCallRecord& present = log[14];
        CHECK(present.sourceRect == nullptr && present.destRect == nullptr);
        CHECK(present.overrideWindow == nullptr && present.dirtyRegion == nullptr);
        for (int i = 0; i < D3DCallCount(); ++i) CHECK(SUCCEEDED(log[i].result));
        CHECK(Calls(D3DCall::SpriteDraw).size() == static_cast<size_t>(kDrawsPerFrame));
    }
    CloseGame();
}

// A device that reports itself lost and ready for a reset is reset with the
// parameters it was made with, the batch's own device objects released
// before and remade after, and the frame is then drawn and presented.
CHECK_CASE(LostDeviceIsResetWithItsOwnParameters) {
    OpenGameWindow();
    REQUIRE(InitGraphics());
    CreateSpriteBatch();
    PumpMessages();
    ClearD3DCallLog();
    ReportDeviceNotResetOnce();
    CHECK(RenderFrame());
    PresentFrame();
    const D3DCallRecord* log = D3DCallLog();
    REQUIRE(D3DCallCount() >= 5);
    CHECK(log[0].call == D3DCall::TestCooperativeLevel && log[0].result == D3DERR_DEVICENOTRESET);
    CHECK(log[1].call == D3DCall::SpriteOnLostDevice);
    CHECK(log[2].call == D3DCall::Reset);
    CHECK(SUCCEEDED(log[2].result));
    CheckPresentParams(log[2].presentParams, g_hWnd);
    CHECK(log[3].call == D3DCall::SpriteOnResetDevice);
    CHECK(log[4].call == D3DCall::Clear);
    const std::vector<D3DCallRecord> presents = Calls(D3DCall::Present);
    REQUIRE(presents.size() == 1u);
    CHECK(SUCCEEDED(presents[0].result));
    CloseGame();
}

// --- Our D3DX's own calls into Direct3D 9 ---

bool OwnD3DX() {
    if (!D3DXUnderTest().handedDecoratedDevice) std::printf("  (not checked on %s)\n", D3DXUnderTest().name);
    return D3DXUnderTest().handedDecoratedDevice;
}

std::vector<D3DCallRecord> MadeByD3DX(D3DCall call) {
    std::vector<D3DCallRecord> found;
    for (const D3DCallRecord& record : Calls(call))
        if (record.madeByD3DX) found.push_back(record);
    return found;
}

// Each bitmap in a managed texture of one level at the format asked for; at
// size 0 the bitmap's size rounded up to powers of two, as Windows' D3DX
// makes it.
CHECK_CASE(OurTexturesAreManagedPowerOfTwoTexturesOfOneLevel) {
    if (!OwnD3DX()) return;
    OpenGameWindow();
    PumpMessages();
    ClearD3DCallLog();
    RecordCallsMadeByD3DX(true);
    REQUIRE(InitGraphics());
    RecordCallsMadeByD3DX(false);
    const std::vector<D3DCallRecord> created = MadeByD3DX(D3DCall::CreateDeviceTexture);
    const std::vector<D3DCallRecord> asked = Calls(D3DCall::CreateTexture);
    REQUIRE(created.size() == 4u && asked.size() == 4u);
    for (size_t i = 0; i < 4; ++i) {
        const TextureCase& want = kTextureCases[i];
        CHECK(created[i].width == PowerOfTwoAtLeast(want.bitmapWidth));
        CHECK(created[i].height == PowerOfTwoAtLeast(want.bitmapHeight));
        CHECK(created[i].mipLevels == 1 && created[i].usage == 0);
        CHECK(created[i].format == want.format && created[i].pool == D3DPOOL_MANAGED);
        CHECK(created[i].createdObject == asked[i].createdObject);
        CHECK(created[i].calledTicks > asked[i].calledTicks);
    }
    CloseGame();
}

struct SpriteVertex {
    float x, y, z, rhw;
    D3DCOLOR diffuse;
    float u, v;
};
constexpr DWORD kSpriteVertexFormat = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// States the game's device holds before a frame, none of them the batch's
// own: after the frame they must all be back.
struct RenderStateValue {
    D3DRENDERSTATETYPE state;
    DWORD before;
    DWORD inBatch;  // what the batch draws with
};
constexpr RenderStateValue kRenderStates[] = {
    {D3DRS_ALPHABLENDENABLE, FALSE, TRUE},
    {D3DRS_SRCBLEND, D3DBLEND_ONE, D3DBLEND_SRCALPHA},
    {D3DRS_DESTBLEND, D3DBLEND_ZERO, D3DBLEND_INVSRCALPHA},
    {D3DRS_CULLMODE, D3DCULL_CW, D3DCULL_NONE},
    {D3DRS_LIGHTING, TRUE, FALSE},
    {D3DRS_ZENABLE, D3DZB_FALSE, D3DZB_FALSE},
    {D3DRS_FILLMODE, D3DFILL_WIREFRAME, D3DFILL_SOLID},
};

// The batch's quads: one draw per run of sprites on one texture (the
// background, the player, the four mask strips), two triangles a sprite,
// with the batch's states; each texel's centre on its pixel's centre
// (Direct3D 9 puts pixel centres on whole coordinates), so point sampling
// shows the bitmap 1:1. Afterwards the device holds its own states again.
CHECK_CASE(OurBatchDrawsTexelOnPixelAndPutsTheDevicesStatesBack) {
    if (!OwnD3DX()) return;
    OpenGameWindow();
    REQUIRE(InitGraphics());
    REQUIRE(CreateSpriteBatch());
    PumpMessages();
    for (const RenderStateValue& s : kRenderStates) g_device->SetRenderState(s.state, s.before);
    g_device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    g_device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
    g_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    g_device->SetFVF(D3DFVF_XYZ);
    g_device->SetTexture(0, nullptr);
    g_frameCount = 0;
    ClearD3DCallLog();
    RecordCallsMadeByD3DX(true);
    CHECK(RenderFrame());
    RecordCallsMadeByD3DX(false);

    for (const RenderStateValue& s : kRenderStates) {
        bool setInBatch = false;
        for (const D3DCallRecord& set : MadeByD3DX(D3DCall::SetRenderState))
            if (set.state == static_cast<DWORD>(s.state) && s.before != s.inBatch) setInBatch |= set.value == s.inBatch;
        CHECK(setInBatch || s.before == s.inBatch);
        DWORD after = 0;
        g_device->GetRenderState(s.state, &after);
        CHECK(after == s.before);
    }
    const std::vector<D3DCallRecord> formats = MadeByD3DX(D3DCall::SetFVF);
    REQUIRE(formats.size() == 1u);
    CHECK(formats[0].value == kSpriteVertexFormat);
    const std::vector<D3DCallRecord> vertexShaders = MadeByD3DX(D3DCall::SetVertexShader);
    const std::vector<D3DCallRecord> pixelShaders = MadeByD3DX(D3DCall::SetPixelShader);
    CHECK(vertexShaders.size() == 1u && vertexShaders[0].shader == nullptr);
    CHECK(pixelShaders.size() == 1u && pixelShaders[0].shader == nullptr);

    // The draws, in order, with the texture set before each.
    const std::vector<D3DCallRecord> textures = MadeByD3DX(D3DCall::SetTexture);
    const std::vector<D3DCallRecord> draws = MadeByD3DX(D3DCall::DrawPrimitiveUP);
    const IDirect3DTexture9* drawn[] = {g_texBack, g_texPlayer, g_texBlack};
    const UINT triangles[] = {2, 2, 8};
    REQUIRE(textures.size() == 3u && draws.size() == 3u);
    for (size_t i = 0; i < 3; ++i) {
        CHECK(textures[i].sampler == 0 && textures[i].texture == drawn[i]);
        CHECK(draws[i].primitiveType == D3DPT_TRIANGLELIST && draws[i].primitiveCount == triangles[i]);
        CHECK(draws[i].vertexStride == sizeof(SpriteVertex));
        CHECK(textures[i].calledTicks < draws[i].calledTicks);
    }
    const std::vector<D3DCallRecord> ends = Calls(D3DCall::SpriteEnd);
    REQUIRE(ends.size() == 1u);
    CHECK(draws[0].calledTicks > ends[0].calledTicks);

    // The background, 512 x 480 texels from (0, 0) to the screen at (64, 32):
    // its corners half a pixel up and left of the pixel grid.
    D3DSURFACE_DESC level{};
    g_texBack->GetLevelDesc(0, &level);
    SpriteVertex quad[6];
    std::memcpy(quad, draws[0].vertices, sizeof(quad));
    struct Corner {
        int vertex;
        float x, y, u, v;
    };
    const Corner kCorners[] = {
        {0, 63.5f, 31.5f, 0.0f, 0.0f},
        {1, 575.5f, 31.5f, 512.0f / level.Width, 0.0f},
        {2, 63.5f, 511.5f, 0.0f, 480.0f / level.Height},
        {5, 575.5f, 511.5f, 512.0f / level.Width, 480.0f / level.Height},
    };
    for (const Corner& c : kCorners) {
        const SpriteVertex& v = quad[c.vertex];
        CHECK(v.x == c.x && v.y == c.y && v.u == c.u && v.v == c.v);
        CHECK(v.z == 0.0f && v.rhw == 1.0f && v.diffuse == kUnmodulated);
    }

    DWORD magFilter = 0, addressU = 0, colorOp = 0, vertexFormat = 0;
    g_device->GetSamplerState(0, D3DSAMP_MAGFILTER, &magFilter);
    g_device->GetSamplerState(0, D3DSAMP_ADDRESSU, &addressU);
    g_device->GetTextureStageState(0, D3DTSS_COLOROP, &colorOp);
    g_device->GetFVF(&vertexFormat);
    IDirect3DBaseTexture9* boundTexture = nullptr;
    g_device->GetTexture(0, &boundTexture);
    CHECK(magFilter == D3DTEXF_LINEAR && addressU == D3DTADDRESS_WRAP && colorOp == D3DTOP_SELECTARG2);
    CHECK(vertexFormat == D3DFVF_XYZ);
    CHECK(boundTexture == nullptr);
    if (boundTexture) boundTexture->Release();
    PresentFrame();
    CloseGame();
}

// Across a reset the batch gives up its saved states before it and makes
// them again after, so the device can be reset and the next frame drawn.
// Direct3D 9 refuses a reset while a state block lives (Wine resets anyway),
// so the blocks alive are counted: none at the reset, and none left once the
// batch is released.
CHECK_CASE(OurBatchRemakesItsSavedStatesAfterAReset) {
    if (!OwnD3DX()) return;
    const int blocksBefore = LiveStateBlocks();
    OpenGameWindow();
    REQUIRE(InitGraphics());
    CreateSpriteBatch();
    PumpMessages();
    CHECK(LiveStateBlocks() == blocksBefore + 1);
    ClearD3DCallLog();
    ReportDeviceNotResetOnce();
    RecordCallsMadeByD3DX(true);
    CHECK(RenderFrame());
    RecordCallsMadeByD3DX(false);
    const std::vector<D3DCallRecord> lost = Calls(D3DCall::SpriteOnLostDevice);
    const std::vector<D3DCallRecord> reset = Calls(D3DCall::Reset);
    const std::vector<D3DCallRecord> remade = MadeByD3DX(D3DCall::CreateStateBlock);
    const std::vector<D3DCallRecord> draws = MadeByD3DX(D3DCall::DrawPrimitiveUP);
    REQUIRE(lost.size() == 1u && reset.size() == 1u && remade.size() == 1u);
    CHECK(SUCCEEDED(reset[0].result));
    CHECK(reset[0].liveStateBlocks == blocksBefore);
    CHECK(remade[0].state == D3DSBT_ALL && SUCCEEDED(remade[0].result));
    CHECK(remade[0].calledTicks > reset[0].calledTicks);
    CHECK(LiveStateBlocks() == blocksBefore + 1);
    CHECK(draws.size() == 3u);
    for (const D3DCallRecord& draw : draws) CHECK(SUCCEEDED(draw.result));
    PresentFrame();
    g_sprite->Release();
    g_sprite = nullptr;
    CHECK(LiveStateBlocks() == blocksBefore);
    CloseGame();
}

// A batch asked to hold more sprites than it has room for draws what it
// holds each time it fills: every sprite drawn once, in the order drawn.
CHECK_CASE(OurBatchFullerThanItHoldsDrawsEverySpriteOnceInOrder) {
    if (!OwnD3DX()) return;
    constexpr int kSprites = 300;  // more than the batch holds, not a multiple of it
    OpenGameWindow();
    REQUIRE(InitGraphics());
    REQUIRE(CreateSpriteBatch());
    PumpMessages();
    ClearD3DCallLog();
    RecordCallsMadeByD3DX(true);
    g_device->BeginScene();
    REQUIRE(SUCCEEDED(g_sprite->Begin(D3DXSPRITE_ALPHABLEND)));
    const RECT texel{0, 0, 1, 1};
    int drawn = 0;
    for (int i = 0; i < kSprites; ++i) {
        const D3DXVECTOR3 at(static_cast<float>(i), 0.0f, 0.0f);
        drawn += SUCCEEDED(g_sprite->Draw(g_texBlack, &texel, nullptr, &at, kUnmodulated)) ? 1 : 0;
    }
    CHECK(SUCCEEDED(g_sprite->End()));
    g_device->EndScene();
    RecordCallsMadeByD3DX(false);
    CHECK(drawn == kSprites);

    // Each draw's first corner is the next sprite's: none lost, none twice.
    const std::vector<D3DCallRecord> draws = MadeByD3DX(D3DCall::DrawPrimitiveUP);
    std::printf("  %d sprites in %zu draws\n", kSprites, draws.size());
    CHECK(draws.size() > 1u);
    UINT sprites = 0;
    for (const D3DCallRecord& draw : draws) {
        SpriteVertex first;
        std::memcpy(&first, draw.vertices, sizeof first);
        CHECK(first.x == static_cast<float>(sprites) - 0.5f);
        sprites += draw.primitiveCount / 2;
    }
    CHECK(sprites == static_cast<UINT>(kSprites));
    CHECK(D3DCallsNotLogged() == 0);
    CloseGame();
}

// Texture arguments the game does not give: ours makes what D3DX makes
// where it can, at the size asked or the size the bitmap gives, and refuses
// what it does not do (scaling, a mip chain, other formats, the default
// pool) rather than make a texture that differs; it says what the bitmap is.
CHECK_CASE(OurTexturesAtOtherArgumentsOrRefused) {
    if (!OwnD3DX()) return;
    OpenGameWindow();
    REQUIRE(InitGraphics());
    PumpMessages();
    struct Case {
        const char* name;
        UINT width, height, mipLevels;
        D3DFORMAT format;
        D3DPOOL pool;
        DWORD filter;
        D3DCOLOR colorKey;
        HRESULT expected;
        UINT madeWidth, madeHeight;
        D3DFORMAT madeFormat;
    };
    // BMP_BACK is 512 x 448, 8 bits a pixel.
    const Case kCases[] = {
        {"default size", D3DX_DEFAULT, D3DX_DEFAULT, 1, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, D3DX_FILTER_NONE, 0, D3D_OK,
         512, 512, D3DFMT_X8R8G8B8},
        {"the bitmap's own size", D3DX_DEFAULT_NONPOW2, D3DX_DEFAULT_NONPOW2, 1, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED,
         D3DX_FILTER_NONE, 0, D3D_OK, 512, 448, D3DFMT_X8R8G8B8},
        {"larger, unscaled", 1024, 1024, 1, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, D3DX_FILTER_NONE, 0, D3D_OK, 1024,
         1024, D3DFMT_X8R8G8B8},
        {"the format from the file, keyed", 0, 0, 1, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_FILTER_NONE, 0xFF000000,
         D3D_OK, 512, 512, D3DFMT_A8R8G8B8},
        {"the format from the file", 0, 0, 1, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_FILTER_NONE, 0, D3D_OK, 512, 512,
         D3DFMT_X8R8G8B8},
        {"scaled", 256, 256, 1, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, D3DX_FILTER_POINT, 0, E_NOTIMPL, 0, 0,
         D3DFMT_UNKNOWN},
        {"a mip chain", 0, 0, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, D3DX_FILTER_NONE, 0, E_NOTIMPL, 0, 0,
         D3DFMT_UNKNOWN},
        {"16-bit", 0, 0, 1, D3DFMT_R5G6B5, D3DPOOL_MANAGED, D3DX_FILTER_NONE, 0, E_NOTIMPL, 0, 0, D3DFMT_UNKNOWN},
        {"the default pool", 0, 0, 1, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, D3DX_FILTER_NONE, 0, E_NOTIMPL, 0, 0,
         D3DFMT_UNKNOWN},
    };
    for (const Case& c : kCases) {
        IDirect3DTexture9* texture = nullptr;
        D3DXIMAGE_INFO info{};
        const HRESULT made = D3DXCreateTextureFromResourceExA(g_device, nullptr, "BMP_BACK", c.width, c.height,
                                                              c.mipLevels, 0, c.format, c.pool, c.filter,
                                                              D3DX_DEFAULT, c.colorKey, &info, nullptr, &texture);
        std::printf("  %s: 0x%08lx\n", c.name, static_cast<unsigned long>(made));
        CHECK(made == c.expected);
        CHECK((texture != nullptr) == SUCCEEDED(c.expected));
        if (!texture) continue;
        D3DSURFACE_DESC level{};
        texture->GetLevelDesc(0, &level);
        CHECK(level.Width == c.madeWidth && level.Height == c.madeHeight && level.Format == c.madeFormat);
        CHECK(texture->GetLevelCount() == 1);
        CHECK(info.Width == 512 && info.Height == 448 && info.Depth == 1 && info.MipLevels == 1);
        CHECK(info.Format == D3DFMT_P8 && info.ResourceType == D3DRTYPE_TEXTURE && info.ImageFileFormat == D3DXIFF_BMP);
        texture->Release();
    }
    CloseGame();
}

// --- Wrong calls ---

// Each wrong call with the code D3DX gives for it, on either D3DX (over the
// runtime's, the table is what its D3DX answers).
CHECK_CASE(WrongCallsGetTheErrorCodesOfD3DX) {
    OpenGameWindow();
    REQUIRE(InitGraphics());
    PumpMessages();
    ID3DXSprite* sprite = nullptr;
    REQUIRE(SUCCEEDED(D3DXCreateSprite(g_device, &sprite)));
    IDirect3DTexture9* texture = nullptr;
    const auto createTexture = [&](IDirect3DDevice9* device, const char* name, IDirect3DTexture9** out) {
        const HRESULT result = D3DXCreateTextureFromResourceExA(device, nullptr, name, 0, 0, 1, 0, D3DFMT_X8R8G8B8,
                                                                D3DPOOL_MANAGED, D3DX_FILTER_NONE, D3DX_DEFAULT, 0,
                                                                nullptr, nullptr, out);
        if (SUCCEEDED(result) && out && *out) (*out)->Release();
        return result;
    };
    const D3DXVECTOR3 origin(0.0f, 0.0f, 0.0f);
    struct WrongCall {
        const char* name;
        HRESULT expected;
        HRESULT made;
    };
    ID3DXSprite* none = nullptr;
    const WrongCall kWrongCalls[] = {
        {"sprite batch without a device", D3DERR_INVALIDCALL, D3DXCreateSprite(nullptr, &none)},
        {"sprite batch without an out pointer", D3DERR_INVALIDCALL, D3DXCreateSprite(g_device, nullptr)},
        {"texture without a device", D3DERR_INVALIDCALL, createTexture(nullptr, "BMP_BLACK", &texture)},
        {"texture without an out pointer", D3DERR_INVALIDCALL, createTexture(g_device, "BMP_BLACK", nullptr)},
        {"texture of a resource not there", D3DXERR_INVALIDDATA, createTexture(g_device, "NO_SUCH_BITMAP", &texture)},
        {"texture of a bitmap resource holding text", D3DXERR_INVALIDDATA,
         createTexture(g_device, "BMP_TEXT", &texture)},
        {"texture of a bitmap resource cut inside its pixels", D3DXERR_INVALIDDATA,
         createTexture(g_device, "BMP_CUT_SHORT", &texture)},
        {"draw before Begin", D3DERR_INVALIDCALL, sprite->Draw(g_texBlack, nullptr, nullptr, &origin, kUnmodulated)},
        {"End before Begin", D3DERR_INVALIDCALL, sprite->End()},
        {"Flush before Begin", D3DERR_INVALIDCALL, sprite->Flush()},
        {"SetTransform without a matrix", D3DERR_INVALIDCALL, sprite->SetTransform(nullptr)},
        {"GetTransform without a matrix", D3DERR_INVALIDCALL, sprite->GetTransform(nullptr)},
    };
    for (const WrongCall& c : kWrongCalls) {
        std::printf("  %s: 0x%08lx\n", c.name, static_cast<unsigned long>(c.made));
        CHECK(c.made == c.expected);
    }
    CHECK(none == nullptr);

    // Inside a batch: Begin again, and a draw without a texture; the batch
    // still ends.
    g_device->BeginScene();
    REQUIRE(SUCCEEDED(sprite->Begin(D3DXSPRITE_ALPHABLEND)));
    const HRESULT beganAgain = sprite->Begin(D3DXSPRITE_ALPHABLEND);
    const HRESULT drawnWithout = sprite->Draw(nullptr, nullptr, nullptr, &origin, kUnmodulated);
    std::printf("  Begin inside a batch: 0x%08lx; draw without a texture: 0x%08lx\n",
                static_cast<unsigned long>(beganAgain), static_cast<unsigned long>(drawnWithout));
    CHECK(beganAgain == D3DERR_INVALIDCALL);
    CHECK(drawnWithout == D3DERR_INVALIDCALL);
    CHECK(SUCCEEDED(sprite->End()));
    g_device->EndScene();
    sprite->Release();
    CloseGame();
}
