// The vault sidebar as the page's layout places it.
import "./sidebar.css";

export { ArticleList } from "./ArticleList";
export { FilesPane } from "./FilesPane";
export { VaultSortMenu } from "./VaultSortMenu";
export { WelcomePage } from "./WelcomePage";
