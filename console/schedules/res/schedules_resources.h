// Resource ids of the schedule windows (their popup menu, row icons and
// commands), of the schedule trigger sheet, and of the schedule wizard: its
// pages' dialogs, their controls and the panel picture.
#pragma once

#define IDB_SCHEDULE_WIZARD 287

#define IDD_SCHED_WEEKLY 101
#define IDD_SCHED_YEARLY 107
#define IDD_SCHED_MONTHLY 164
#define IDD_SCHED_DAILY 165
#define IDD_SCHED_HOURLY 166
#define IDD_SCHED_ONCE 167
#define IDD_SCHED_GREETING 277
#define IDD_SCHED_OCCUR 278
#define IDD_SCHED_DURATION 280
#define IDD_SCHED_FINISH 282

#define IDC_JAN 1022
#define IDC_FEB 1032
#define IDC_MAR 1033
#define IDC_APR 1034
#define IDC_MAY 1035
#define IDC_JUN 1036
#define IDC_JUL 1037
#define IDC_AUG 1038
#define IDC_SEP 1039
#define IDC_OCT 1040
#define IDC_NOV 1041
#define IDC_DEC 1042
#define IDC_WEEK_POSITION 1044
#define IDC_MON 1045
#define IDC_TUE 1046
#define IDC_WED 1047
#define IDC_THU 1048
#define IDC_FRI 1049
#define IDC_SAT 1050
#define IDC_SUN 1051
#define IDC_BY_DAYS 1052
#define IDC_BY_WEEKS 1053
#define IDC_DAYS_OF_MONTH 1054
#define IDC_HOURS 1055
#define IDC_MINUTES 1056
#define IDC_DAYS_FROM 1057
#define IDC_ONCE_DATE 1057
#define IDC_DAYS_OF_YEAR 1058
#define IDC_PERIOD_NAME 1058
#define IDC_DAYS_OF_YEAR_FROM 1059
#define IDC_OCCURRENCE 1061
#define IDC_START_DATE 1067
#define IDC_START_FROM 1068
#define IDC_END_ON 1069
#define IDC_GO_FOR 1071
#define IDC_RUN 1072
#define IDC_UNTIL_DATE 1073
#define IDC_RUN_COUNT 1074
#define IDC_GO_FOR_COUNT 1075
#define IDC_UNIT 1076
#define IDC_GO_FOR_SPIN 1084
#define IDC_RUN_SPIN 1085
#define IDC_DESCRIPTION 1077
#define IDC_BY_MONTHS 1089
#define IDC_BY_DAYS_OF_YEAR 1090
#define IDC_SUMMARY 1164
#define IDC_INCLUSIVE 1241
#define IDC_EXCLUSIVE 1242
#define IDC_FROM_TEXT 1300
#define IDC_OF_MONTH_TEXT 1301
#define IDC_FROM_YEAR_TEXT 1302
#define IDC_OF_YEAR_TEXT 1303

// The schedule view: its popup menu, the row icons (inclusive, exclusive)
// and its commands.
#define IDR_SCHEDULE_POPUP 170
#define IDB_SCHEDULE_TYPES 171
#define ID_NEW_PERIOD 32815
#define ID_PERIOD_PROPERTIES 32817
#define ID_DELETE_PERIOD 32818
#define ID_SELECT_ALL_PERIODS 32819
#define ID_REFRESH_SCHEDULE 32821

// The schedule trigger sheet's page.
#define IDD_SCHEDULE_RULES 271
#define IDC_TRIGGER_NAME 1058
#define IDC_EXECUTE_NOW 1224
