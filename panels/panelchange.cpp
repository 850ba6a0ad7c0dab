// The notice around a change of the panels, told once however deeply commands nest.

#include "app/plot.h"

TForm1::TPanelChangeScope::TPanelChangeScope(TForm1& form, TPanelChange change) : m_form(form), m_change(change)
{
    if (m_form.m_panelChangeDepth++ == 0)
        emit m_form.PanelsChanging();
}

TForm1::TPanelChangeScope::~TPanelChangeScope()
{
    if (--m_form.m_panelChangeDepth == 0)
        emit m_form.PanelsChanged(m_change);
}
