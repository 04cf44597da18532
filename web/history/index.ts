import "./history.css";

export { HistoryPane } from "./HistoryPane";
