// CCommandPanel: the command list and the inputs the chosen row shows: the parameter box (or the
// baud rate or operation mode list in its place), the two path boxes with their buttons, and
// the labels. It lays the panel out per row as the command table says and holds the labels', the
// parameter's and the paths' texts, shown in Refresh, which the window calls whenever it
// refreshes; ReadInputs takes what the user typed. SEND, FP CANCEL and LED are the dialog's.
// Dialog thread only.
#pragma once

#include <QString>
#include <cstdint>

#include "platform/Controls.h"

class CDialogBase;

class CCommandPanel
{
public:
    explicit CCommandPanel(CDialogBase& dialog);

    // --- The command list: the command table's rows, in its order ---
    void FillCommandList();
    const CComboBox& CommandList() const { return m_comboCommand; }
    void SelectRow(int row) { m_comboCommand.SetCurSel(row); } // as the program does: no notice
    void EnableCommandList(bool enable) { m_comboCommand.EnableWindow(enable); }
    void TakeSelection() { m_nCmdIndex = m_comboCommand.GetCurSel(); } // the user chose a row
    int SelectedRow() const { return m_nCmdIndex; }
    // The command code of the row last chosen (TakeSelection); 0 when no row is.
    std::uint16_t SelectedCode() const;

    // --- Layout ---
    void Reset();                      // every input of the panel cleared, paths off
    void LayOut(std::uint16_t code);   // the label, input and path boxes of a row
    void Clear();                      // no row, the list and every input off (disconnected)

    // --- The inputs ---
    void ReadInputs(); // the parameter and the paths as the user typed them
    const QString& Param() const { return m_strParam; }
    void SetParam(const QString& text) { m_strParam = text; }
    const QString& TemplatePath() const { return m_strTemplatePath; }
    void SetTemplatePath(const QString& path) { m_strTemplatePath = path; }
    const QString& TemplatePath2() const { return m_strTemplatePath2; }
    void SetTemplatePath2(const QString& path) { m_strTemplatePath2 = path; }
    int BaudParamRow() const { return m_comboBaudParam.GetCurSel(); }
    void SelectBaudParamRow(int row) { m_comboBaudParam.SetCurSel(row); }
    const CComboBox& OperationModeList() const { return m_comboOperationMode; }
    void SelectOperationModeRow(int row) { m_comboOperationMode.SetCurSel(row); }
    void ClearParamBox(); // the parameter box emptied at once

    // --- Enabled inputs ---
    void EnableParam(bool enable) { m_editParam.EnableWindow(enable); }
    void FocusParam() { m_editParam.SetFocus(); }
    void EnableFirstPath(bool enable) { m_editTemplatePath.EnableWindow(enable); }
    void EnableFile1(bool enable) { m_btnFile1.EnableWindow(enable); }
    void EnableFile2(bool enable) { m_btnFile2.EnableWindow(enable); }

    // Labels, parameter and paths show their texts now.
    void Refresh();

private:
    void LayOutFirstPath(bool bOpen, bool bEnable); // the first path box and its button
    void LayOutSecondPath();                        // the second "Open..." path, open

    CDialogBase& m_dialog;
    CComboBox m_comboCommand;       // IDC_COMMAND
    CComboBox m_comboBaudParam;     // IDC_BAUD_PARAM
    CComboBox m_comboOperationMode; // IDC_OPERATION_MODE
    CEdit m_editParam;              // IDC_PARAM
    CEdit m_editTemplatePath;       // IDC_TEMPLATE_PATH
    CEdit m_editTemplatePath2;      // IDC_TEMPLATE_PATH2
    CButton m_btnFile1;             // IDC_FILE1
    CButton m_btnFile2;             // IDC_FILE2
    QString m_strParamLabel;
    QString m_strParam;
    QString m_strPathLabel;
    QString m_strTemplatePath;
    QString m_strPathLabel2;
    QString m_strTemplatePath2;
    int m_nCmdIndex = 0; // the row last chosen
};
