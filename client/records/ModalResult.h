#pragma once

// The results the record dialogs end with: OK when something was changed or confirmed, Cancel
// when nothing was. The main window acts only on OK.
namespace ModalResult
{
constexpr int Ok = 1;
constexpr int Cancel = 2;
} // namespace ModalResult
