/*
 * Sets up and draws the pictures of the scene tools. LoadSeries finds a series row in the
 * resources' Series table. CSceneFeatures gives a view a feature store and a table of each user
 * feature's id and bounds, and BuildScene asks the view for a scene at the camera. CScenePainter
 * owns an off-screen GL context that is made current when it is created. DrawScene and
 * DrawTexturedQuad start a frame from ClearView's grey, DrawMarker draws over the frame as it
 * stands, and Pixels or SavePNG wait for the drawing before reading it back.
 */
#include "ScenePainter.h"

#include "features/DatabaseObjectCollection.h"
#include "features/OrografObjectManager.h"
#include "features/UserFeature.h"
#include "foundation/ByteStream.h"
#include "foundation/MemoryTable.h"
#include "foundation/SystemUtilities.h"
#include "geodesy/WorldBounds.h"
#include "mapdata/SourceMap.h"
#include "platform/gl/GL.h"
#include "platform/gl/GLTexturedMesh.h"
#include "platform/gl/OffscreenGLContext.h"
#include "terrain3d/3DSceneDrawing.h"

#include <QImage>

#include <filesystem>

namespace scenerender {

std::unique_ptr<CSourceMap> LoadSeries(const char* p_szMapRoot, const char* p_szName, std::string& p_strError)
{
    // A null resource path leaves the table's file name as "/Series.dat" from the root.
    std::unique_ptr<CAsciiString> pstrResources(GetResourcePath());
    CAsciiString strTable = pstrResources ? *pstrResources : CAsciiString();
    strTable += "/Series.dat";
    CMemoryTable table("Series");
    if (!table.LoadFromBinFile(strTable, nullptr)) {
        p_strError = std::string("cannot read ") + static_cast<const char*>(strTable);
        return nullptr;
    }
    // Names match without regard to case and the first matching row wins; the series is read from
    // that row and rooted at the map root.
    for (int i = 0; i < table.Count(); ++i)
        if (table.AsString(i, "sSeriesName").CompareNoCase(p_szName) == 0) {
            auto pSeries = std::make_unique<CSourceMap>();
            pSeries->LoadFromMemoryTable(&table, i);
            pSeries->SetPath(p_szMapRoot);
            return pSeries;
        }
    p_strError = std::string("no series ") + p_szName;
    return nullptr;
}

CSceneFeatures::CSceneFeatures() = default;

CSceneFeatures::~CSceneFeatures() = default;

bool CSceneFeatures::Open(const char* p_szFolder, C3DOrografViewPort& p_view, std::string& p_strError)
{
    // The folder must hold the store file itself; InitDatabase is only tried once the file is
    // there, so a missing store gets its own message.
    const std::string strStore = std::string(p_szFolder) + "/" + COrografObjectManager::kDatabaseFileName;
    if (!std::filesystem::is_regular_file(strStore)) {
        p_strError = "no feature store " + strStore;
        return false;
    }
    m_pManager = std::make_unique<COrografObjectManager>();
    if (!m_pManager->InitDatabase(p_szFolder)) {
        p_strError = "cannot open the feature store " + strStore;
        return false;
    }
    // The summary the tiles read: id and bounds in semicircles.
    CByteStream stream;
    // Same byte layout as CTableFileWriter's header: the field count, then each field's type as a
    // short followed by its name, all five of them integers.
    stream.WriteInteger(5);
    for (const char* sz : {"Id", "Left", "Top", "Right", "Bottom"}) {
        stream.WriteShort(eftInteger);
        stream.WriteRawMBSString(sz);
    }
    std::unique_ptr<CDatabaseObjectCollection> pAll(m_pManager->NewUserFeatureCollection());
    m_pManager->GetAllDatabaseObjectIDs(pAll.get());
    // Only CUserFeature objects get a row of five integers, projected with the series' projection
    // first so GetWorldBounds measures them through the view; every element, kept or not, is
    // released.
    for (int i = 0; i < pAll->Count(); ++i) {
        if (auto* pFeature = dynamic_cast<CUserFeature*>(pAll->Item(i))) {
            pFeature->SetProjection(p_view.SourceMap()->Projection());
            CWorldBounds bounds;
            pFeature->GetWorldBounds(bounds, &p_view);
            for (int n : {static_cast<int>(pFeature->Id()), bounds.Left(), bounds.Top(), bounds.Right(),
                          bounds.Bottom()})
                stream.WriteInteger(n);
        }
        pAll->Element(i)->ReleaseObject();
    }
    stream.SetSize(stream.GetSize());
    // Rewound so the table reads from the field count onward.
    stream.SetPosition(0);
    m_table.LoadFromStreamReader(&stream, nullptr);
    // Handed to the view only after the table is filled; the view is given pointers to these
    // members.
    m_options.SetShowUserFeaturesOnScreen(true);
    p_view.SetOptions(&m_options);
    p_view.SetObjectManager(m_pManager.get());
    p_view.SetUserFeatures(&m_table);
    return true;
}

C3DScene* BuildScene(C3DOrografViewPort& p_view, const SCamera& p_camera)
{
    // Local copies, because the direction goes to CreateScene by non-const pointer while the
    // camera is const.
    CProjectedPoint ptLookAt = p_camera.ptLookAt;
    C3DVector vDirection = p_camera.vDirectionToEye;
    return p_view.CreateScene(ptLookAt, nullptr, p_view.ApproxAltitude(ptLookAt), p_camera.nClearance, &vDirection);
}

std::unique_ptr<CScenePainter> CScenePainter::Create(int p_nWidth, int p_nHeight, std::string& p_strError)
{
    // The context is made current here and left current, and every later GL call of the painter
    // relies on that; a failed MakeCurrent also gives null.
    std::unique_ptr<CScenePainter> pPainter(new CScenePainter());
    pPainter->m_pContext = platform::COffscreenGLContext::Create(p_nWidth, p_nHeight, &p_strError);
    if (!pPainter->m_pContext || !pPainter->m_pContext->MakeCurrent())
        return nullptr;
    // The viewport covers the whole picture once, for every frame.
    glViewport(0, 0, p_nWidth, p_nHeight);
    return pPainter;
}

CScenePainter::~CScenePainter()
{
    // The quad texture is only deleted while its context is current, since GL calls need one.
    if (m_pContext && m_pContext->IsCurrent()) {
        platform::DeleteGLTexture(m_uQuadTexture);
        m_pContext->DoneCurrent();
    }
}

int CScenePainter::Width() const
{
    return m_pContext->Width();
}

int CScenePainter::Height() const
{
    return m_pContext->Height();
}

namespace {

void ClearView()
{
    // Shared by the frames that start afresh; DrawMarker skips it so that its dot lands on the
    // finished frame.
    glEnable(GL_DEPTH_TEST);
    glClearColor(200 / 255.0f, 200 / 255.0f, 200 / 255.0f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

}  // namespace

void CScenePainter::DrawScene(C3DScene& p_scene, bool p_bKeepTextures)
{
    ClearView();
    // The camera is pushed before the tiles and popped after them, so the matrices are left as
    // they were found.
    Push3DSceneCamera(p_scene, Width(), Height());
    glEnable(GL_MULTISAMPLE);
    Draw3DSceneTiles(p_scene, GL_BGRA, p_bKeepTextures);
    Pop3DSceneCamera();
    // glFlush only sends the commands on; Finish and Pixels wait for them.
    glFlush();
}

void CScenePainter::DrawTexturedQuad(const std::vector<uint8_t>& p_abyBGRA, int p_nWidth, int p_nHeight)
{
    ClearView();
    // With identity projection and modelview the vertices lie straight in the view's -1 to 1
    // square, so the quad fills the viewport; the projection is restored afterwards.
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // One quad of two triangles' worth, through the same textured drawing as
    // the tiles: a strip of one cell.
    const float afVertices[] = {-1, 1, 0, 1, 1, 0, -1, -1, 0, 1, -1, 0};
    // Texture coordinates run in pixels, from 0 to the bitmap's width and height rather than 0 to
    // 1; corner (-1, 1) takes pixel (0, 0), so the bitmap's first row shows at the top.
    const float afTexCoords[] = {0, 0, static_cast<float>(p_nWidth), 0, 0, static_cast<float>(p_nHeight),
                                 static_cast<float>(p_nWidth), static_cast<float>(p_nHeight)};
    // Top-left, bottom-left, top-right, bottom-right: the four corners as one strip of two
    // triangles.
    const uint32_t auIndices[] = {0, 2, 1, 3};
    platform::CTextureBitmap bitmap;
    bitmap.m_pPixels = p_abyBGRA.data();
    bitmap.m_nWidth = p_nWidth;
    bitmap.m_nHeight = p_nHeight;
    bitmap.m_uFormat = GL_BGRA;
    platform::CQuadStripArrays strips;
    strips.m_pVertices = afVertices;
    strips.m_pTexCoords = afTexCoords;
    strips.m_pIndices = auIndices;
    strips.m_nStrips = 1;
    strips.m_nIndicesPerStrip = 4;
    platform::DrawTexturedQuadStrips(bitmap, false, true, m_uQuadTexture, strips);
    glPopMatrix();
    glFlush();
}

void CScenePainter::DrawMarker(C3DScene& p_scene, const C3DVector& p_vWorld)
{
    Push3DSceneCamera(p_scene, Width(), Height());
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // With depth test, textures and multisampling off, the dot is one plain colour over whatever
    // the frame holds; the colour and the depth test are set back afterwards.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_TEXTURE_RECTANGLE);
    glDisable(GL_MULTISAMPLE);
    glPointSize(5);
    glColor3f(1, 0, 0);
    glBegin(GL_POINTS);
    // North goes to GL as minus Z: a point 100 m north is drawn at z = -100.
    glVertex3d(p_vWorld.X(), p_vWorld.Y(), -p_vWorld.Z());
    glEnd();
    glColor3f(1, 1, 1);
    glEnable(GL_DEPTH_TEST);
    Pop3DSceneCamera();
    glFlush();
}

void CScenePainter::Finish()
{
    glFinish();
}

std::vector<uint8_t> CScenePainter::Pixels() const
{
    // glFinish first, so the read sees every queued command.
    glFinish();
    return m_pContext->ReadPixels();
}

bool CScenePainter::SavePNG(const std::string& p_strPath) const
{
    return SaveRGBAasPNG(Pixels(), Width(), Height(), p_strPath);
}

bool SaveRGBAasPNG(const std::vector<uint8_t>& p_abyRGBA, int p_nWidth, int p_nHeight, const std::string& p_strPath)
{
    // A wrong size gives false and no file: 640 by 480 needs 640 × 480 × 4 = 1,228,800 bytes.
    if (p_abyRGBA.size() != static_cast<size_t>(p_nWidth) * static_cast<size_t>(p_nHeight) * 4)
        return false;
    // The image wraps the bytes without copying them, with rows of width × 4 bytes, and is saved
    // while they are still alive.
    const QImage image(p_abyRGBA.data(), p_nWidth, p_nHeight, p_nWidth * 4, QImage::Format_RGBA8888);
    return image.save(QString::fromStdString(p_strPath), "PNG");
}

}  // namespace scenerender
