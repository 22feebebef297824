// CBmpDialog: the "Image Viewer" dialog (res/BmpDialog.ui). Shows one bitmap file stretched
// over its black frame (IDC_IMAGE_FRAME), whatever the aspect ratio. OK and CANCEL close it.
// Dialog thread only.
#pragma once

#include <QDialog>
#include <QImage>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace Ui {
class BmpDialog;
}

class CBmpDialog : public QDialog
{
    Q_OBJECT
public:
    // The file is read when the dialog is created, here.
    explicit CBmpDialog(const QString& strBmpPath, QWidget* parent = nullptr);
    ~CBmpDialog() override;

    // The bitmap made from the file; null when the file could not be read or is not a bitmap.
    const QImage& Bitmap() const { return m_hBitmap; }
    // The frame the bitmap is stretched over.
    QWidget* Frame() const { return m_pFrame; }

protected:
    bool OnInitDialog();
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void LoadBmpFile();
    void CreateBitmapFromFile();

    std::unique_ptr<Ui::BmpDialog> m_ui;
    QString m_strBmpPath;
    std::unique_ptr<std::uint8_t[]> m_pFileData; // the whole file, one byte larger than it
    std::size_t m_nFileLength = 0;
    QImage m_hBitmap;
    QWidget* m_pFrame = nullptr;
};
