// Resource ids of the run-log window's detail panes.
#pragma once

#define IDD_LOG_INSTANCES 103   // form of the instances pane
#define IDD_LOG_PROPERTIES 261  // form of the properties pane
#define IDC_LOG_PROPERTY_LIST 1217
#define IDC_LOG_INSTANCE_LIST 1220
