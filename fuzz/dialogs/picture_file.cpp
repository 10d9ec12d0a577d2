// Any bytes saved as a ".jpg" and as a ".png" file load as the photo window
// loads them: a picture within the window's largest size, or none and the
// reason; nothing ends the process or allocates the size a header claims
// (the heap growing past the picture budget while one file decodes is
// reported at once, whatever options the run is given).
#include "../FuzzOptions.h"
#include "dialogs/PictureView.h"
#include "platform/graphics/PictureBudget.h"

#include <QCoreApplication>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

std::string g_strFolder;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* p_pArgc, char*** p_pArgv)
{
    fuzzsupport::CMemoryLimit::Install(p_pArgc, p_pArgv, static_cast<size_t>(platform::kMaxPictureBytes >> 20));
    // Image plugins are found through the application's library paths.
    static QCoreApplication app(*p_pArgc, *p_pArgv);
    const char* szTemp = getenv("TMPDIR");
    std::string strTemplate = std::string(szTemp && *szTemp ? szTemp : "/tmp") + "/picture_fileXXXXXX";
    if (!mkdtemp(strTemplate.data()))
        abort();
    g_strFolder = strTemplate;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* p_pData, size_t p_nSize)
{
    for (const char* szName : {"/photo.jpg", "/photo.png"}) {
        const std::string strPath = g_strFolder + szName;
        FILE* pFile = fopen(strPath.c_str(), "wb");
        if (!pFile || (p_nSize && fwrite(p_pData, 1, p_nSize, pFile) != p_nSize) || fclose(pFile) != 0)
            abort();
        fuzzsupport::CMemoryLimit::StartInput();
        const SDecodedPicture picture = PictureView::DecodePicture(strPath);
        fuzzsupport::CMemoryLimit::EndInput();
        const QImage& image = picture.image;
        if (!image.isNull() && (image.width() < 1 || image.height() < 1 || image.width() > PictureView::kMaxSide ||
                                image.height() > PictureView::kMaxSide || picture.size.isEmpty()))
            abort();
        if (image.isNull() && (!picture.size.isEmpty() || picture.strError.empty()))
            abort();
        if (!image.isNull() && !picture.strError.empty())
            abort();
        unlink(strPath.c_str());
    }
    return 0;
}
