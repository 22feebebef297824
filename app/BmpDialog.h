// CBmpDialog: the "Image Viewer" dialog (res/BmpDialog.ui). Shows one image file (the bitmap or
// PNG that Up Image saved) in its black frame (IDC_IMAGE_FRAME) at the zoom chosen in the zoom
// list (IDC_IMAGE_ZOOM) or with Ctrl+0, Ctrl+1, Ctrl+2:
//   Fit  as large as the frame takes it without distortion, centred (the default);
//   1:1  one screen pixel per image pixel,
//   2:1  each image pixel as 2 x 2, not smoothed;
// the last two with scroll bars when the picture is larger than the frame. Save...
// (IDC_IMAGE_SAVE) writes the image as shown (at Fit the image at its own size), PNG or bitmap by
// the chosen name. OK and CANCEL close it. Dialog thread only.
#pragma once

#include <QDialog>
#include <QImage>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <memory>

class QComboBox;
class QLabel;
class QPushButton;
class QScrollArea;

namespace Ui {
class BmpDialog;
}

class CBmpDialog : public QDialog
{
    Q_OBJECT
public:
    // In the order of the zoom list.
    enum class Zoom { Fit, Actual, Double };

    // The file is read when the dialog is created, here.
    explicit CBmpDialog(const QString& strBmpPath, QWidget* parent = nullptr);
    ~CBmpDialog() override;

    // The image made from the file; null when the file could not be read or is neither a bitmap
    // nor a PNG.
    const QImage& Bitmap() const { return m_hBitmap; }
    // The frame the image is shown in.
    QWidget* Frame() const { return m_pFrame; }

    Zoom CurrentZoom() const { return m_zoom; }
    void SetZoom(Zoom zoom); // as choosing it in the list does
    // The image as Save... writes it at the current zoom, 8-bit grey; null without an image.
    QImage ShownImage() const;

protected:
    bool OnInitDialog();
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void LoadBmpFile();
    void CreateBitmapFromFile();
    void OnZoomChanged(int index);
    void OnSave();

    std::unique_ptr<Ui::BmpDialog> m_ui;
    QString m_strBmpPath;
    std::unique_ptr<std::uint8_t[]> m_pFileData; // the whole file, one byte larger than it
    std::size_t m_nFileLength = 0;
    QImage m_hBitmap;
    QImage m_grey; // m_hBitmap as 8-bit grey: what the zooms show and Save... writes
    Zoom m_zoom = Zoom::Fit;
    QWidget* m_pFrame = nullptr;
    QComboBox* m_pZoom = nullptr;
    QPushButton* m_pSave = nullptr;
    QScrollArea* m_pScroll = nullptr; // inside the frame, shown at 1:1 and 2:1
    QLabel* m_pPicture = nullptr;     // the scroll area's picture
};
